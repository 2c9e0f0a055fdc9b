# The choice of Windows tests that get one more run
# (cmake/WineStartFailures.cmake) on JUnit files of its own. Included, it only
# names the cases; run as
#   cmake -DCASE=<name> -DWORK=<folder> -DSELECTOR=<script> -P WineStartFailuresCases.cmake
# it writes the case's JUnit file, runs the selector with a limit of 0.5 s
# and compares its result, the pattern it writes and what it prints.
cmake_minimum_required(VERSION 3.25)

set(wine_start_cases
    SilentQuickFailureRunsAgain
    FailureWithOutputFails
    SilentSlowFailureFails
    TestsOfAFixtureThatDidNotStartRunAgain
    MissingExecutableFails
    OneRealFailureFailsTheWholeRun
    NoFailureToRepeatFails
    NamesBecomeAnExactPattern)

if(NOT CMAKE_SCRIPT_MODE_FILE)
    return()
endif()

# One <testcase> of CTest's JUnit file.
function(testcase name seconds status output result)
    set(extra "")
    if(status STREQUAL "fail")
        set(extra "\t\t<failure message=\"\"/>\n")
    elseif(status STREQUAL "notrun")
        set(extra "\t\t<skipped message=\"${output}\"/>\n")
    endif()
    set(${result} "${${result}}\t<testcase name=\"${name}\" classname=\"${name}\" time=\"${seconds}\" status=\"${status}\">\n${extra}\t\t<system-out>${output}</system-out>\n\t</testcase>\n" PARENT_SCOPE)
endfunction()

set(cases "")
set(pattern "")
set(says "")
set(matches "")
set(misses "")
testcase("Plain.Passes" 0.01 run "[ RUN ] Plain.Passes\n[ OK ]" cases)
if(CASE STREQUAL "SilentQuickFailureRunsAgain")
    testcase("Suite.Silent" 0.05 fail "" cases)
    set(passes TRUE)
    set(pattern "^(Suite\\.Silent)$")
    set(says "Wine did not start: Suite.Silent")
elseif(CASE STREQUAL "FailureWithOutputFails")
    testcase("Suite.Loud" 0.05 fail "Expected equality; 1 vs 2" cases)
    set(passes FALSE)
    set(says "not for want of a Wine start: Suite.Loud (fail, 0.05 s)")
elseif(CASE STREQUAL "SilentSlowFailureFails")
    testcase("Suite.SilentButSlow" 3.2 fail "" cases)
    set(passes FALSE)
    set(says "Suite.SilentButSlow (fail, 3.2 s)")
elseif(CASE STREQUAL "TestsOfAFixtureThatDidNotStartRunAgain")
    testcase("wine.register" 0.2 fail "" cases)
    testcase("Needs.Registration" 0 notrun "Fixture dependency failed" cases)
    set(passes TRUE)
    set(pattern "^(wine\\.register|Needs\\.Registration)$")
elseif(CASE STREQUAL "MissingExecutableFails")
    testcase("Gone.Case" 0 notrun "Unable to find executable" cases)
    set(passes FALSE)
    set(says "Gone.Case (notrun, 0 s)")
elseif(CASE STREQUAL "OneRealFailureFailsTheWholeRun")
    testcase("Suite.Silent" 0.05 fail "" cases)
    testcase("Suite.Loud" 0.3 fail "boom" cases)
    set(passes FALSE)
    set(says "not for want of a Wine start: Suite.Loud")
elseif(CASE STREQUAL "NoFailureToRepeatFails")
    set(passes FALSE)
    set(says "no failed test")
elseif(CASE STREQUAL "NamesBecomeAnExactPattern")
    testcase("Span/Html.Writes/Case(1)&amp;[x]+y" 0.01 fail "" cases)
    set(passes TRUE)
    set(pattern "^(Span/Html\\.Writes/Case\\(1\\)&\\[x\\]\\+y)$")
    # CTest reads the pattern with CMake's regular expressions.
    set(matches "Span/Html.Writes/Case(1)&[x]+y")
    set(misses "Span/Html.Writes/Case(1)&[x]+yz" "Span/HtmlXWrites/Case(1)&[x]+y")
else()
    message(FATAL_ERROR "no case ${CASE}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/junit.xml"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"(empty)\"\n\ttests=\"3\"\n\t>\n${cases}</testsuite>")
include(${CMAKE_CURRENT_LIST_DIR}/RunScript.cmake)
run_script(selector "${passes}" "${says}" "" ${SELECTOR}
    -DJUNIT=${WORK}/junit.xml -DMAX_SECONDS=0.5 -DOUTPUT=${WORK}/pattern)
set(written "")
if(EXISTS "${WORK}/pattern")
    file(READ "${WORK}/pattern" written)
endif()
if(NOT written STREQUAL pattern)
    message(FATAL_ERROR "the selector wrote the pattern \"${written}\", not \"${pattern}\"")
endif()
foreach(name IN LISTS matches)
    if(NOT name MATCHES "${written}")
        message(FATAL_ERROR "the pattern \"${written}\" does not match ${name}")
    endif()
endforeach()
foreach(name IN LISTS misses)
    if(name MATCHES "${written}")
        message(FATAL_ERROR "the pattern \"${written}\" matches ${name}")
    endif()
endforeach()
