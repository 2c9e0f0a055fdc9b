# Reads a CTest run's JUnit file and picks the failed tests that Wine failed
# to start: no output at all, ended within MAX_SECONDS. Run as:
#   cmake -DJUNIT=<file> -DMAX_SECONDS=<seconds> -DOUTPUT=<file> -P WineStartFailures.cmake
# Writes to OUTPUT a CTest name pattern (for -R) of those tests and of the
# tests not run because a fixture they need was among them. Fails, writing
# nothing, when any other test failed or nothing matched.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED JUNIT OR NOT DEFINED MAX_SECONDS OR NOT DEFINED OUTPUT)
    message(FATAL_ERROR "Run as: cmake -DJUNIT=<file> -DMAX_SECONDS=<s> -DOUTPUT=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(REMOVE "${OUTPUT}")
file(READ "${JUNIT}" junit)

function(unescape_xml text result)
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(restart)
set(other_failures)
# One <testcase> element after the other; the text is never split as a
# list, whose ";" and "[" rules the output could upset.
set(rest "${junit}")
while(TRUE)
    string(FIND "${rest}" "<testcase " start)
    if(start EQUAL -1)
        break()
    endif()
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "</testcase>" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "${JUNIT}: a <testcase> without its end")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} case)
    string(SUBSTRING "${rest}" ${end} -1 rest)
    if(NOT case MATCHES "^<testcase name=\"([^\"]*)\"[^>]* time=\"([^\"]*)\" status=\"([^\"]*)\">")
        message(FATAL_ERROR "${JUNIT}: cannot read ${case}")
    endif()
    unescape_xml("${CMAKE_MATCH_1}" name)
    set(seconds "${CMAKE_MATCH_2}")
    set(status "${CMAKE_MATCH_3}")
    set(output "")
    if(case MATCHES "<system-out>(.*)</system-out>")
        string(STRIP "${CMAKE_MATCH_1}" output)
    endif()
    if(status STREQUAL "run" OR status STREQUAL "disabled")
        continue()
    elseif(status STREQUAL "notrun" AND case MATCHES "<skipped message=\"SKIP_REGULAR_EXPRESSION_MATCHED\"")
        # A test that skipped itself (GTEST_SKIP) ran as it should.
        continue()
    elseif(status STREQUAL "fail" AND output STREQUAL "" AND seconds LESS MAX_SECONDS)
        list(APPEND restart "${name}")
    elseif(status STREQUAL "notrun" AND case MATCHES "message=\"Fixture dependency failed\"")
        # Its fixture failed: with the fixture's start failure it runs again,
        # any other failure of the fixture fails the run anyway.
        list(APPEND restart "${name}")
    else()
        list(APPEND other_failures "${name} (${status}, ${seconds} s)")
    endif()
endwhile()

if(other_failures)
    list(JOIN other_failures "\n  " listed)
    message(FATAL_ERROR "failed, and not for want of a Wine start:\n  ${listed}")
endif()
if(NOT restart)
    message(FATAL_ERROR "no failed test in ${JUNIT} looks like a Wine start failure")
endif()

set(patterns)
foreach(name IN LISTS restart)
    string(REGEX REPLACE "([][.*+?^$(){}|\\\\])" "\\\\\\1" pattern "${name}")
    list(APPEND patterns "${pattern}")
endforeach()
list(JOIN patterns "|" alternatives)
file(WRITE "${OUTPUT}" "^(${alternatives})$")
list(JOIN restart "\n  " listed)
message(STATUS "Wine did not start:\n  ${listed}")
