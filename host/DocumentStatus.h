// What became of one document: the library's outcome as osvconvert counts it,
// and skipped, a batch's document whose output was already there.
#pragma once

enum class DocumentStatus { converted, noFilter, failed, stopped, crashed, timedOut, skipped };

constexpr int documentStatusCount = 7;

// The status as the summary names it ("no filter", "timed out" ...).
const char* statusName(DocumentStatus status);
// The status as the report spells it ("no_filter", "timed_out" ...).
const char* statusToken(DocumentStatus status);
// Crashed, timed out or stopped: the text up to there, and no more.
bool isPartial(DocumentStatus status);
