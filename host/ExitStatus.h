// What osvconvert's exit status tells the caller.
#pragma once

enum ExitStatus {
    exitConverted = 0,
    exitBadArguments = 2,
    exitUnreadableInput = 3,
    exitUnloadablePlugin = 4,
    exitNoFilter = 5,
    exitOutputFailed = 6
};
