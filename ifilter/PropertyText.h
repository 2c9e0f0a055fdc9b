// How property values, property ids and property-set GUIDs become text.
#pragma once

#include "platform/Platform.h"
#include "text/DString.h"

// The value as text in out (emptied first); empty for a null value and for
// types without a text form.
void propVariantText(const PROPVARIANT* value, DString& out);

// The summary-information name of a property id ("Title" for 2), or "" with
// the line "Unrecognized property id: " for an id without one.
const char* summaryPropertyName(PROPID id);

// The document-summary name of an id ("Category" for 2), or "" for others.
const char* documentSummaryPropertyName(PROPID id);

// Appends the GUID as lower-case hexadecimal, 8-4-4-16 digits.
void appendGuidText(const GUID& guid, DString& out);

// True for text that is well-formed UTF-8 (ASCII included).
bool isWellFormedUtf8(const char* text);
