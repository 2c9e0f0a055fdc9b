// What osvconvert's exit status tells the caller.
#pragma once

enum ExitStatus {
    exitConverted = 0,
    exitBadArguments = 2,
    exitUnreadableInput = 3,
    exitUnloadablePlugin = 4,
    exitNoFilter = 5,
    exitOutputFailed = 6,
    // A batch in which some documents failed, crashed, timed out or were
    // stopped; one document converted only in part (crashed, timed out,
    // stopped), whose text so far is written.
    exitSomeFailed = 7,
    exitPartlyConverted = 7,
    // One document that the filter refused (or whose host failed).
    exitFailed = 8,
    // A batch stopped by Ctrl-C (or a termination request): what a shell
    // reports for a program that Ctrl-C ended.
    exitInterrupted = 130
};
