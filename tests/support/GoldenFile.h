// Reviewed output files ("goldens") compared byte for byte. A mismatch never
// rewrites the golden: the actual bytes are left beside it, in the build
// tree, for review.
#pragma once

#include <string>

#include <gtest/gtest.h>

// The whole content of the file at path; found tells whether it could be opened.
std::string readWholeFile(const std::string& path, bool& found);

// Success when goldenFolder/name holds exactly actual. Otherwise, or when the
// golden is missing, writes actual to actualFolder/name.actual and fails with
// the sizes and the bytes around the first difference.
testing::AssertionResult matchesGolden(const std::string& goldenFolder, const std::string& actualFolder,
                                       const std::string& name, const std::string& actual);
