// 8-bit text in a code page that the text names (a property set's), as
// UTF-8.
#pragma once

#include "platform/Platform.h"
#include "text/DString.h"

// The code page whose texts are UTF-8.
constexpr UINT utf8CodePage = 65001;

// out := text read in codePage: 65001 by the library's UTF-8 rules; 874,
// 932, 936, 949, 950 and 1250-1258 through the system's tables. A byte
// sequence the code page has no character for becomes U+FFFD, and so do the
// C1 controls and private-use characters that systems give for some. False
// for any other code page, or one the system cannot read; out is then empty.
bool assignCodePageText(DString& out, UINT codePage, const char* text);
