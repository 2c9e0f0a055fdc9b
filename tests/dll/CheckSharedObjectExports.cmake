# Checks that the shared library LIBRARY defines exactly the dynamic symbols
# in EXPECTED (a list).
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DNM=... -DLIBRARY=... "-DEXPECTED=a;b" -P CheckSharedObjectExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${dump}")
set(exported)
foreach(line IN LISTS lines)
    # "address type name"
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND exported "${name}")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/CompareExports.cmake)
compare_exports("${LIBRARY}" "${exported}" "${EXPECTED}")
