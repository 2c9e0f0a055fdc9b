# The include-direction checker (cmake/CheckIncludeDirection.cmake) on small
# trees of its own. Included, it only names the cases; run as
#   cmake -DCASE=<name> -DWORK=<empty folder> -DCHECKER=<checker> -P IncludeDirectionCases.cmake
# it writes the case's tree into WORK, runs the checker over it and compares
# the result and the lines it prints.
cmake_minimum_required(VERSION 3.25)

set(direction_cases
    DownwardIncludesPass
    UpwardIncludeFails
    UpwardIncludeInAngleBracketsFails
    ExceptionAdmitsOnlyItsOwnFile
    UnusedExceptionFails
    PlatformStandInsBelongToThePlatform
    SharedHeaderIsOpenToEveryFolder
    SharedHeaderIncludingOursFails
    FolderWithoutARuleFails
    IncludeOutsideTheTreeFails)

if(NOT CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

# Each case: the rules, the files as path and content (lines joined by \n),
# whether the checker must pass, and lines its output must and must not hold.
set(layers "low:\nhigh: low\noutside tests\n")
set(says)
set(never_says)
if(CASE STREQUAL "DownwardIncludesPass")
    set(rules "${layers}")
    set(files
        "low/A.h" "#pragma once\n#include <vector>"
        "high/B.h" "#pragma once\n#include \"low/A.h\""
        "high/B.cpp" "#include \"B.h\"\n  #  include \"high/B.h\""
        "tests/T.cpp" "#include \"high/B.h\"\n#include \"nowhere.h\"")
    set(passes TRUE)
    set(says "the includes of 3 files follow")
elseif(CASE STREQUAL "UpwardIncludeFails")
    set(rules "${layers}")
    set(files
        "low/A.h" "#pragma once\n#include \"high/B.h\""
        "high/B.h" "#pragma once")
    set(passes FALSE)
    set(says "low/A.h includes high/B.h: low/ may include itself and nothing else")
elseif(CASE STREQUAL "UpwardIncludeInAngleBracketsFails")
    set(rules "${layers}")
    set(files
        "low/A.cpp" "#include <high/B.h>"
        "high/B.h" "#pragma once")
    set(passes FALSE)
    set(says "low/A.cpp includes high/B.h")
elseif(CASE STREQUAL "ExceptionAdmitsOnlyItsOwnFile")
    set(rules "${layers}low/A.h -> high/B.h\n")
    set(files
        "low/A.h" "#include \"high/B.h\""
        "low/C.h" "#include \"high/B.h\""
        "high/B.h" "#pragma once")
    set(passes FALSE)
    set(says "1 problem(s)" "low/C.h includes high/B.h")
    set(never_says "low/A.h includes")
elseif(CASE STREQUAL "UnusedExceptionFails")
    set(rules "${layers}low/A.h -> high/B.h\n")
    set(files
        "low/A.h" "#pragma once"
        "high/B.h" "#pragma once")
    set(passes FALSE)
    set(says "the exception low/A.h -> high/B.h is no longer used")
elseif(CASE STREQUAL "PlatformStandInsBelongToThePlatform")
    # Found through the platform's include path, as the compiler finds it.
    set(rules "platform:\nfilters: platform\nlow:\n")
    set(files
        "platform/posix/Stand.h" "#pragma once"
        "filters/F.cpp" "#include \"Stand.h\""
        "low/L.cpp" "#include \"Stand.h\"")
    set(passes FALSE)
    set(says "1 problem(s)" "low/L.cpp includes platform/posix/Stand.h")
elseif(CASE STREQUAL "SharedHeaderIsOpenToEveryFolder")
    set(rules "${layers}shared high/Enc.h\n")
    set(files
        "high/Enc.h" "#pragma once\n#include <cstdint>"
        "low/A.cpp" "#include \"high/Enc.h\"")
    set(passes TRUE)
elseif(CASE STREQUAL "SharedHeaderIncludingOursFails")
    set(rules "${layers}shared high/Enc.h\n")
    set(files
        "high/Enc.h" "#pragma once\n#include \"low/A.h\""
        "low/A.h" "#pragma once")
    set(passes FALSE)
    set(says "high/Enc.h is shared with every folder but includes low/A.h")
elseif(CASE STREQUAL "FolderWithoutARuleFails")
    set(rules "${layers}")
    set(files
        "low/A.h" "#pragma once"
        "extra/X.cpp" "#include \"low/A.h\"")
    set(passes FALSE)
    set(says "extra/ holds C++ files but has no rule")
elseif(CASE STREQUAL "IncludeOutsideTheTreeFails")
    set(rules "${layers}")
    set(files "low/A.cpp" "#include \"gone.h\"\n#include <string>")
    set(passes FALSE)
    set(says "1 problem(s)" "low/A.cpp: \"gone.h\" is not in the tree")
else()
    message(FATAL_ERROR "no case ${CASE}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/rules.txt" "${rules}")
list(LENGTH files length)
math(EXPR last "${length} - 1")
foreach(at RANGE 0 ${last} 2)
    math(EXPR content_at "${at} + 1")
    list(GET files ${at} path)
    list(GET files ${content_at} content)
    file(WRITE "${WORK}/tree/${path}" "${content}\n")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/RunScript.cmake)
run_script(checker "${passes}" "${says}" "${never_says}" ${CHECKER} -DROOT=${WORK}/tree -DRULES=${WORK}/rules.txt)
