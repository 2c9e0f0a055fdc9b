#include "support/GoldenFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/TextBytes.h"

std::string readWholeFile(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

testing::AssertionResult matchesGolden(const std::string& goldenFolder, const std::string& actualFolder,
                                       const std::string& name, const std::string& actual)
{
    const std::string goldenPath = goldenFolder + "/" + name;
    bool found = false;
    const std::string expected = readWholeFile(goldenPath, found);
    if (found && actual == expected) return testing::AssertionSuccess();

    const std::string actualPath = actualFolder + "/" + name + ".actual";
    std::ofstream(actualPath, std::ios::binary) << actual;
    if (!found)
        return testing::AssertionFailure() << "missing " << goldenPath << "; the output is in " << actualPath;

    // The first difference with some bytes before and after it.
    const std::size_t common = std::min(actual.size(), expected.size());
    std::size_t at = 0;
    while (at < common && actual[at] == expected[at]) ++at;
    const std::size_t from = at < 16 ? 0 : at - 16;
    return testing::AssertionFailure()
           << goldenPath << " differs; the output is in " << actualPath << "\n  sizes: actual "
           << actual.size() << ", golden " << expected.size() << "\n  first difference at byte " << at
           << "; from byte " << from << ":"
           << "\n  actual: " << hexOf(actual.substr(from, 48))
           << "\n  golden: " << hexOf(expected.substr(from, 48));
}
