# Checks that clang makes the vector clones (dsp/VectorClones.h) too: every
# source of the library that uses QREL_VECTOR_CLONES is compiled with clang as
# a Release build compiles it, and its object must hold, for each use, an
# x86-64-v3 clone, a default clone and the ifunc that picks between them,
# and no two files may make a resolver of the same name.
# A clang that refuses the attribute (as on a function template) fails here,
# in seconds, rather than in a whole second build.
#   cmake -DCLANG_CXX=clang++-14 -DNM=nm -DSOURCE_DIR=<repo> -DFLAGS=<flags.cmake>
#         -DOUT_DIR=<dir> -P ClangVectorClones.cmake
# FLAGS sets INCLUDES and DEFINITIONS, the library's own. Prints "skipped"
# and passes where there is no CLANG_CXX.
cmake_minimum_required(VERSION 3.22)

if(NOT CLANG_CXX OR NOT EXISTS "${CLANG_CXX}")
    message("clang++ not found (\"${CLANG_CXX}\"): skipped")
    return()
endif()
include("${FLAGS}")

# Found afresh on each run, so a new use is checked without reconfiguring.
file(GLOB_RECURSE sources LIST_DIRECTORIES false
    "${SOURCE_DIR}/framework/*.cpp" "${SOURCE_DIR}/dsp/*.cpp" "${SOURCE_DIR}/engine/*.cpp"
    "${SOURCE_DIR}/editor/*.cpp" "${SOURCE_DIR}/gui/*.cpp")

set(flags -std=gnu++17 -O3 -DNDEBUG -fPIC -fvisibility=hidden -fvisibility-inlines-hidden)
foreach(dir ${INCLUDES})
    list(APPEND flags "-I${dir}")
endforeach()
foreach(definition ${DEFINITIONS})
    list(APPEND flags "-D${definition}")
endforeach()

file(MAKE_DIRECTORY "${OUT_DIR}")
set(checked 0)
set(failures "")
foreach(source ${sources})
    # Lines that put the attribute on a function (not a directive or a comment);
    # semicolons would split them as list items.
    file(READ "${source}" text)
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "[^\n]*QREL_VECTOR_CLONES[^\n]*" uses "${text}")
    list(FILTER uses EXCLUDE REGEX "^[ \t]*(#|//)")
    list(LENGTH uses expected)
    if(expected EQUAL 0)
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    string(REPLACE "/" "_" object "${name}")
    set(object "${OUT_DIR}/${object}.o")
    file(REMOVE "${object}")

    execute_process(COMMAND "${CLANG_CXX}" ${flags} -c "${source}" -o "${object}"
        RESULT_VARIABLE failed ERROR_VARIABLE errors)
    if(failed)
        message("${name}: ${CLANG_CXX} failed:\n${errors}")
        list(APPEND failures "${name} (does not compile)")
        continue()
    endif()
    execute_process(COMMAND "${NM}" "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        list(APPEND failures "${name} (${NM} cannot read the object)")
        continue()
    endif()

    # clang names the clones <function>.arch_x86-64-v3.N and <function>.default.N
    # and the dispatcher an ifunc (nm type "i").
    string(REGEX MATCHALL "[0-9a-f]+ t [^\n]+\\.arch_x86-64-v3\\.[0-9]+\n" v3 "${symbols}")
    string(REGEX MATCHALL "[0-9a-f]+ t [^\n]+\\.default\\.[0-9]+\n" baseline "${symbols}")
    string(REGEX MATCHALL "[0-9a-f]+ i [^\n]+\n" ifuncs "${symbols}")
    list(LENGTH v3 numV3)
    list(LENGTH baseline numBaseline)
    list(LENGTH ifuncs numIfuncs)
    set(found "${expected} marked, ${numV3} x86-64-v3 clones, ${numBaseline} default clones, ${numIfuncs} ifuncs")
    message("${name}: ${found}")
    if(NOT numV3 EQUAL expected OR NOT numBaseline EQUAL expected OR NOT numIfuncs EQUAL expected)
        list(APPEND failures "${name} (${found})")
    endif()

    # clang 14 makes each resolver a global symbol, even of a function in an
    # anonymous namespace: two files with one name would not link.
    string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+\\.resolver\n" resolvers "${symbols}")
    foreach(resolver ${resolvers})
        string(REGEX REPLACE "^[0-9a-f]+ T ([^\n]+)\n$" "\\1" resolver "${resolver}")
        if(DEFINED "seen_${resolver}")
            list(APPEND failures "${name} (resolver ${resolver} also in ${seen_${resolver}})")
        endif()
        set("seen_${resolver}" "${name}")
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no source under ${SOURCE_DIR} uses QREL_VECTOR_CLONES: the search is broken")
endif()
if(failures)
    list(JOIN failures "\n  " list)
    message(FATAL_ERROR "clang cannot build the vector clones of:\n  ${list}")
endif()
