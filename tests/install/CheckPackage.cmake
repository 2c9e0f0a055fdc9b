# Packages the build twice with scripts/package and checks the archives:
# the same bytes both times, exactly the expected entries in sorted order
# under one top folder (the licence and its notices in both archives), the
# licence's text as the system has it, no source or build path inside a shipped file
# (unless SOURCE_PATHS_INSIDE: a sanitizer build), and
# a library whose debug link finds the debug archive's file.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DSOURCE=... -DBUILD=... -DOUT=... -DNAME=osv_ifilter64-0.1.0-win64 -DEXTENSION=zip
#   "-DFILES=a;b" "-DLICENSES=LICENSE;licenses/x" -DLICENCE_TEXT=/usr/share/common-licenses/Apache-2.0
#   -DLIBRARY=bin/osv_ifilter64.dll -DNM=... -DADDR2LINE=... [-DSOURCE_PATHS_INSIDE=ON]
#   -P CheckPackage.cmake

function(fail)
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        fail("${ARGN}: status ${status}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${OUT}")
set(archives ${NAME}.${EXTENSION} ${NAME}-debug.${EXTENSION})
run("${SOURCE}/scripts/package" --from "${BUILD}" --output "${OUT}/first")
# A second later: anything that stamps the time of packaging shows.
run(${CMAKE_COMMAND} -E sleep 1.1)
run("${SOURCE}/scripts/package" --from "${BUILD}" --output "${OUT}/second")
foreach(archive IN LISTS archives)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/first/${archive}" "${OUT}/second/${archive}"
        RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        fail("two runs gave different bytes for ${archive}")
    endif()
endforeach()

function(check_entries archive)
    set(expected ${ARGN})
    list(TRANSFORM expected PREPEND "${NAME}/")
    list(SORT expected)
    run(${CMAKE_COMMAND} -E tar tf "${OUT}/first/${archive}")
    string(REGEX MATCHALL "[^\n]+" entries "${out}")
    if(NOT entries STREQUAL expected)
        fail("${archive} holds\n  ${entries}\nexpected, in this order:\n  ${expected}")
    endif()
endfunction()
check_entries(${NAME}.${EXTENSION} ${FILES})
check_entries(${NAME}-debug.${EXTENSION} ${LIBRARY}.debug ${LICENSES})

set(unpacked "${OUT}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
foreach(archive IN LISTS archives)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${OUT}/first/${archive}" WORKING_DIRECTORY "${unpacked}")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${unpacked}/${NAME}/licenses/Apache-2.0" "${LICENCE_TEXT}"
    RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    fail("licenses/Apache-2.0 is not the text of ${LICENCE_TEXT}")
endif()

if(NOT SOURCE_PATHS_INSIDE)
    string(REGEX REPLACE "([][+.*()^$?|\\\\{}])" "\\\\\\1" source_pattern "${SOURCE}")
    foreach(shipped IN LISTS FILES)
        file(STRINGS "${unpacked}/${NAME}/${shipped}" paths REGEX "${source_pattern}")
        if(paths)
            list(GET paths 0 first)
            fail("${shipped} names a build path: ${first}")
        endif()
    endforeach()
endif()

# addr2line follows the debug link (and checks its CRC) to the file beside
# the library; without that file the library alone knows no lines.
set(library "${unpacked}/${NAME}/${LIBRARY}")
run(${NM} "${library}.debug")
string(REGEX MATCH "([0-9a-f]+) T oslMakeViewerInfo" found "${out}")
if(NOT found)
    fail("${LIBRARY}.debug has no symbol oslMakeViewerInfo")
endif()
set(address 0x${CMAKE_MATCH_1})
run(${ADDR2LINE} -e "${library}" ${address})
if(NOT out MATCHES "plugin/PluginEntry\\.cpp:[0-9]+\n$")
    fail("${LIBRARY} with its debug file: ${address} is at ${out}")
endif()
file(REMOVE "${library}.debug")
run(${ADDR2LINE} -e "${library}" ${address})
if(NOT out STREQUAL "??:?\n")
    fail("${LIBRARY} alone: ${address} is at ${out}, expected no line")
endif()
