# Checks that the DLL LIBRARY exports exactly the names in EXPECTED (a list).
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... "-DEXPECTED=a;b" -P CheckDllExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

# The name table: "[Ordinal/Name Pointer] Table" up to the next blank line.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(SUBSTRING "${dump}" ${start} -1 table)
string(FIND "${table}" "\n\n" stop)
string(SUBSTRING "${table}" 0 ${stop} table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")

set(exported)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
    string(STRIP "${name}" name)
    list(APPEND exported "${name}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/CompareExports.cmake)
compare_exports("${LIBRARY}" "${exported}" "${EXPECTED}")
