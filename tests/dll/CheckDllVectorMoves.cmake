# Checks that LIBRARY holds AVX2 code and no aligned vector move of AVX:
# the Windows ABI aligns the stack to 16 bytes only, and mingw-w64's GCC
# may give a 32-byte value an aligned move to a stack slot that is not
# aligned to 32 (the AVX2 sources are built so that every such move is
# encoded unaligned).
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DOBJDUMP=... -DLIBRARY=... -P CheckDllVectorMoves.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
    OUTPUT_VARIABLE code RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*%ymm[^\n]*" wide "${code}")
list(LENGTH wide count)
if(count EQUAL 0)
    message(FATAL_ERROR "${LIBRARY} has no instruction on 256-bit registers: no AVX2 code in it")
endif()
message(STATUS "${count} instructions on 256-bit registers")
string(REGEX MATCHALL "[^\n]*vmov(dqa|aps|apd|ntdq|ntdqa|ntps|ntpd)[ \t][^\n]*" aligned "${code}")
if(aligned)
    list(SUBLIST aligned 0 10 first)
    string(REPLACE ";" "\n" first "${first}")
    message(FATAL_ERROR "${LIBRARY} has aligned vector moves of AVX:\n${first}")
endif()
