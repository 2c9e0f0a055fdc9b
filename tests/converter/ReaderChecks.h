// What readers of each output format reject, checked the way a strict reader
// would check it: no code of the library is used. Each check returns the
// first problem found, with its byte offset, or an empty string.
#pragma once

#include <string>

// Well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
std::string utf8Problem(const std::string& bytes);

// HTML text: no raw control character but TAB, LF, FF and CR (and the
// in-band bytes 01 to 08 when inBandBytes is set) and no DEL, in comments
// neither; every numeric
// reference names a character HTML accepts (no surrogate, noncharacter or
// control); every comment is closed, holds no "--" and does not end in "-".
std::string htmlProblem(const std::string& bytes, bool inBandBytes);

// A light XML well-formedness check: one document element, balanced tags
// whose names are XML names, quoted attributes, references to XML
// characters or the five predefined entities, no control characters.
std::string xmlProblem(const std::string& bytes);

// RTF: 7-bit text, balanced groups, \u words of surrogates only as a high
// word directly followed by a low one, and every \row after a \trowd
// whose \cellx words match the row's \cell words.
std::string rtfProblem(const std::string& bytes);
