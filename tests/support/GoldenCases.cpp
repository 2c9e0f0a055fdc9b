#include "support/GoldenCases.h"

#include <algorithm>
#include <filesystem>

std::string GoldenCase::testName() const
{
    std::string name = document;
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_Code" + (code[0] == '-' ? "Minus" + code.substr(1) : code);
}

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.document << "." << c.code;
}

std::vector<GoldenCase> goldenCases(const std::string& folder)
{
    std::vector<GoldenCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::size_t end = name.rfind(".golden");
        const std::size_t dot = name.find('.');
        if (end == std::string::npos || end + 7 != name.size() || dot == end) continue;
        cases.push_back({name.substr(0, dot), name.substr(dot + 1, end - dot - 1)});
    }
    std::sort(cases.begin(), cases.end(), [](const GoldenCase& a, const GoldenCase& b) {
        return a.document != b.document ? a.document < b.document : a.code < b.code;
    });
    return cases;
}

std::string goldenSource(const GoldenCase& c, const std::string& samplesFolder,
                         const std::string& scriptsFolder)
{
    const std::filesystem::path sample = std::filesystem::path(samplesFolder) / (c.document + ".txt");
    if (std::filesystem::exists(sample)) return sample.string();
    return (std::filesystem::path(scriptsFolder) / (c.document + ".cks")).string();
}
