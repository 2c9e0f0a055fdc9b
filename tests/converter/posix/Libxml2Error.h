// libxml2, an XML parser of its own, as a reader of the XML output.
#pragma once

#include <string>

// The parser's first error, or an empty string when the document is well-formed.
std::string libxml2Error(const std::string& xml);
