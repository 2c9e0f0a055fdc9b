// SHA-256 of a byte string, as lower-case hexadecimal: a digest that a test
// can store in place of a large expected output.
#pragma once

#include <string>

std::string sha256Hex(const std::string& bytes);
