// The date the library was built: three-letter month, day padded with a
// blank to two characters, four-digit year ("Dec  2 2026").
#pragma once

const char* buildDate();
