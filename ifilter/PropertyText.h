// How property values, property keys and property-set GUIDs become text.
#pragma once

#include "platform/Platform.h"
#include "text/DString.h"

// The value as text in out (emptied first); empty for a null value and for
// types without a text form. A vector is its elements' texts joined by
// "; ", blank ones left out. 8-bit texts are UTF-8 when well-formed, else
// read in the ANSI code page.
void propVariantText(const PROPVARIANT* value, DString& out);
// The same for a value of a property set whose code page property holds
// codePage: its 8-bit texts are read in that code page when the library
// reads it (text/CodePageText.h), else as above.
void propVariantText(const PROPVARIANT* value, UINT codePage, DString& out);

// The name of the property id in the set: the summary-information names
// for FMTID_SummaryInformation and the zero GUID (through
// summaryPropertyName), the document-summary names for
// FMTID_DocSummaryInformation (both "" for ids they lack), the names of
// other well-known keys, and "{GUID} id" for every other key.
void propertyKeyName(const GUID& set, PROPID id, DString& out);

// The summary-information name of a property id ("Title" for 2), or "" with
// the line "Unrecognized property id: " for an id without one.
const char* summaryPropertyName(PROPID id);

// The document-summary name of an id ("Category" for 2), or "" for others.
const char* documentSummaryPropertyName(PROPID id);

// Appends the GUID as lower-case hexadecimal, 8-4-4-16 digits.
void appendGuidText(const GUID& guid, DString& out);

// True for text that is well-formed UTF-8 (ASCII included).
bool isWellFormedUtf8(const char* text);
