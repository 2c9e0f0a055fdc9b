/*
 * Widens ANSI text to UTF-16, then stores that as UTF-8 in itself.
 */
#include "text/DUtf8StringFromUiString.h"

#include "text/DWideString.h"

DUtf8StringFromUiString::DUtf8StringFromUiString(const char* ansiText) : DString(1023)
{
    DWideString wide;
    wide.assignAnsi(ansiText);
    assignUtf16(wide.text(), wide.length());
}
