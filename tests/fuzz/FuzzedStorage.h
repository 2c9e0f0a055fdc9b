// Compound-file property sets made from fuzz input, for the tests' storage
// provider (tests/ifilter/posix/OlePropertyProvider.h): up to four sets
// (summary information, document summary, user-defined, one other), some not
// enumerated or failing to open, holding properties with any id, stored or
// dictionary names of any units, values of the types the provider builds.
#pragma once

#include "FuzzInput.h"
#include "posix/OlePropertyProvider.h"

// Per property: a byte of set and flags, the id, a byte of name and result
// choices, the type, then the texts (a length byte and its units each) and
// the number (8 bytes).
TestStorage fuzzedStorage(FuzzInput& input);

extern const FMTID otherSet;
