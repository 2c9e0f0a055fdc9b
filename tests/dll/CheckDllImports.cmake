# Checks that LIBRARY is a PE32+ x86-64 DLL that imports Windows system DLLs only.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... -P CheckDllImports.cmake
set(system_dlls
    advapi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll
    version.dll shell32.dll rpcrt4.dll ntdll.dll)

execute_process(COMMAND ${OBJDUMP} -f -p ${LIBRARY}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

if(NOT dump MATCHES "file format pei-x86-64")
    message(FATAL_ERROR "${LIBRARY} is not a PE32+ x86-64 image")
endif()
if(NOT dump MATCHES "Magic[ \t]+020b")
    message(FATAL_ERROR "${LIBRARY} has no PE32+ optional header")
endif()
if(NOT dump MATCHES "Characteristics[^\n]*\n([^\n]*\n)*[ \t]+DLL\n")
    message(FATAL_ERROR "${LIBRARY} is not marked as a DLL")
endif()
if(NOT dump MATCHES "\\.rsrc")
    message(FATAL_ERROR "${LIBRARY} has no resource section")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
    message(FATAL_ERROR "${LIBRARY} imports nothing: not linked as expected")
endif()
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lower)
    if(NOT lower IN_LIST system_dlls)
        message(FATAL_ERROR "${LIBRARY} imports ${name}, which is not a Windows system DLL")
    endif()
    message(STATUS "imports ${name}")
endforeach()
