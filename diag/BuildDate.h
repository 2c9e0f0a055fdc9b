// When the library was built: the date as three-letter month, day padded
// with a blank to two characters, four-digit year ("Dec  2 2026"), and the
// stamp of date and time ("Dec  2 2026 14:05:09").
#pragma once

const char* buildDate();
const char* buildStamp();
