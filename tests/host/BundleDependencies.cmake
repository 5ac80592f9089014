# Lists the shared libraries the built bundle needs (its DT_NEEDED entries) and
# fails on any outside the base set every Linux desktop has, so that the bundle
# loads on a machine without the build's -dev packages. Also fails when the
# bundle exports FFTW's symbols: its static copy must stay its own, or the host
# and other plug-ins could bind to it and share its planner.
#   cmake -DREADELF=readelf -DLIBRARY=.../Brivane.so -P BundleDependencies.cmake
set(allowed
    "^ld-linux-x86-64\\.so\\.2$" "^libc\\.so\\.6$" "^libm\\.so\\.6$" "^libdl\\.so\\.2$" "^libpthread\\.so\\.0$"
    "^librt\\.so\\.1$" "^libstdc\\+\\+\\.so\\.6$" "^libgcc_s\\.so\\.1$"
    "^libX[a-z]*\\.so\\.[0-9]+$" "^libxcb[a-z-]*\\.so\\.[0-9]+$" "^libasound\\.so\\.2$"
    "^libfreetype\\.so\\.6$" "^libfontconfig\\.so\\.1$" "^libz\\.so\\.1$" "^libpng16\\.so\\.16$" "^libjpeg\\.so\\.62$")

if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "no bundle library at ${LIBRARY}")
endif()
execute_process(COMMAND "${READELF}" -dW "${LIBRARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read ${LIBRARY}")
endif()

string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
if(NOT entries)
    message(FATAL_ERROR "no shared-library entries read from ${LIBRARY}")
endif()
set(foreign "")
foreach(entry ${entries})
    string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" name "${entry}")
    set(known FALSE)
    foreach(pattern ${allowed})
        if(name MATCHES "${pattern}")
            set(known TRUE)
        endif()
    endforeach()
    message(STATUS "needs ${name}")
    if(NOT known)
        list(APPEND foreign "${name}")
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "the bundle needs libraries a desktop may lack: ${foreign}")
endif()

execute_process(COMMAND "${READELF}" --dyn-syms -W "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read the symbols of ${LIBRARY}")
endif()
# Defined entries have a section index where undefined ones say UND.
string(REGEX MATCHALL "[0-9]+ +(FUNC|OBJECT) +[A-Z]+ +[A-Z]+ +[0-9]+ +fftwf?_[A-Za-z0-9_]+" exported "${symbols}")
if(exported)
    message(FATAL_ERROR "the bundle exports FFTW symbols: ${exported}")
endif()
