# Installs the build as a user does, into a prefix of its own, checks that
# exactly the expected files are there, then runs the installed osvconvert:
# --version (osvconvert's and the installed library's versions) and a chunk
# script converted through the installed library, against its golden file,
# in process and in the installed filter host.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DBUILD=... -DPREFIX=... "-DFILES=a;b" -DPROGRAM=bin/osvconvert -DLIBRARY=bin/lib.so
#   -DVERSION=0.1.0 -DSCRIPT=doc.cks -DGOLDEN=doc.107.golden ["-DRUN=wine;..."] [-DWINDOWS=ON]
#   -P CheckInstall.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status})")
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" LIST_DIRECTORIES false "${PREFIX}/*")
list(SORT installed)
set(expected ${FILES})
list(SORT expected)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# The library's path as osvconvert names it: under Wine a DOS path on Z:.
set(shown "${PREFIX}/${LIBRARY}")
if(WINDOWS)
    string(REPLACE "/" "\\" shown "Z:${shown}")
endif()
execute_process(COMMAND ${RUN} "${PREFIX}/${PROGRAM}" --version
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(LENGTH "osvconvert ${VERSION}\nplug-in library ${VERSION} (built " at)
string(SUBSTRING "${out}" ${at} 20 stamp)
set(wanted "osvconvert ${VERSION}\nplug-in library ${VERSION} (built ${stamp}): ${shown}\n")
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL wanted)
    message(FATAL_ERROR "--version: status ${status}, stderr \"${err}\", stdout\n${out}\nwanted\n${wanted}")
endif()
if(NOT stamp MATCHES "^[A-Z][a-z][a-z] [ 1-3][0-9] [0-9][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$")
    message(FATAL_ERROR "not a build stamp: \"${stamp}\"")
endif()

# On Linux the installed filter module; under Wine the chunk-script COM
# filter that the test prefix has registered.
set(ENV{OSV_FILTER_PATH} "${PREFIX}/filters")
set(converted "${PREFIX}.converted")
foreach(isolate "" "--isolate")
    execute_process(COMMAND ${RUN} "${PREFIX}/${PROGRAM}" ${isolate} --format utf8 "${SCRIPT}"
        OUTPUT_FILE "${converted}" ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "converting ${SCRIPT} ${isolate}: status ${status}, stderr \"${err}\"")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${converted}" "${GOLDEN}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${converted} (${isolate}) differs from ${GOLDEN}")
    endif()
endforeach()
