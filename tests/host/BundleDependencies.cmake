# Checks that the built bundle loads on a desktop without the build's -dev
# packages:
# - its shared libraries (DT_NEEDED) are only those every current x86-64
#   distribution ships under the same name: the C and C++ runtime, zlib,
#   FreeType, libpng 1.6, and the X11 and ALSA libraries JUCE may open;
# - the newest GLIBC_ and GLIBCXX_ symbol versions it asks for are no newer
#   than the floor the README states (or FLOOR_GLIBC / FLOOR_GLIBCXX, when given);
# - it exports none of FFTW's or libjpeg's symbols: their static copies must
#   stay its own, or the host and other plug-ins could bind to them.
#   cmake -DREADELF=readelf -DLIBRARY=.../Brivane.so -DREADME=.../README.md -P BundleDependencies.cmake
cmake_minimum_required(VERSION 3.22)

set(allowed
    # glibc and the C++ runtime
    ld-linux-x86-64.so.2 libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1
    libstdc++.so.6 libgcc_s.so.1
    libz.so.1 libfreetype.so.6 libpng16.so.16
    # what JUCE opens at run time
    libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2 libXss.so.1
    libasound.so.2)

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
    message(STATUS "needs ${name}")
    if(NOT name IN_LIST allowed)
        list(APPEND foreign "${name}")
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "the bundle needs libraries a desktop may lack: ${foreign}")
endif()

# The floor: the README's own statement, unless given.
if(NOT DEFINED FLOOR_GLIBC OR NOT DEFINED FLOOR_GLIBCXX)
    file(READ "${README}" readme)
    if(NOT readme MATCHES "at most `GLIBC_([0-9.]+)` and `GLIBCXX_([0-9.]+)`")
        message(FATAL_ERROR "${README} states no floor (\"at most `GLIBC_x` and `GLIBCXX_y`\")")
    endif()
    set(FLOOR_GLIBC "${CMAKE_MATCH_1}")
    set(FLOOR_GLIBCXX "${CMAKE_MATCH_2}")
endif()

execute_process(COMMAND "${READELF}" -VW "${LIBRARY}" OUTPUT_VARIABLE versions RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read the symbol versions of ${LIBRARY}")
endif()
# The version-needs entries ("Name: GLIBC_2.34  Flags: ...").
foreach(prefix GLIBC GLIBCXX)
    string(REGEX MATCHALL "Name: ${prefix}_[0-9.]+ " needed "${versions}")
    if(NOT needed)
        message(FATAL_ERROR "no ${prefix}_ versions read from ${LIBRARY}")
    endif()
    set(newest 0)
    foreach(entry ${needed})
        string(REGEX REPLACE "Name: ${prefix}_([0-9.]+) " "\\1" version "${entry}")
        if(version VERSION_GREATER newest)
            set(newest "${version}")
        endif()
    endforeach()
    message(STATUS "newest ${prefix} version asked for: ${newest} (floor ${FLOOR_${prefix}})")
    if(newest VERSION_GREATER FLOOR_${prefix})
        message(FATAL_ERROR "the bundle asks for ${prefix}_${newest}, newer than the floor ${prefix}_${FLOOR_${prefix}}")
    endif()
endforeach()
if(versions MATCHES "Name: GLIBC_PRIVATE")
    message(FATAL_ERROR "the bundle asks for GLIBC_PRIVATE symbols")
endif()

execute_process(COMMAND "${READELF}" --dyn-syms -W "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read the symbols of ${LIBRARY}")
endif()
# Defined entries have a section index where undefined ones say UND.
string(REGEX MATCHALL "[0-9]+ +(FUNC|OBJECT) +[A-Z]+ +[A-Z]+ +[0-9]+ +(fftwf?|jpeg|jinit|jsimd)_[A-Za-z0-9_]+" exported "${symbols}")
if(exported)
    message(FATAL_ERROR "the bundle exports symbols of its static FFTW or libjpeg: ${exported}")
endif()
