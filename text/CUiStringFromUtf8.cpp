/*
 * Decodes UTF-8 to UTF-16 first, then converts that to ANSI.
 */
#include "text/CUiStringFromUtf8.h"

#include "text/DWideString.h"

CUiStringFromUtf8::CUiStringFromUtf8(const char* utf8Text) : DString(1023)
{
    DWideString wide(utf8Text);
    assignUtf16AsAnsi(wide.text(), wide.length());
}
