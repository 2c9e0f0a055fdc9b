// Filters on an apartment thread of their own that crash, through the
// built library in process under Wine: the fault stays on that thread and
// is told as any filter's is (one line naming the call and the fault), the
// document ends with the text before it, and the next document of the
// class converts. Every call with a null write, for a class registered
// Apartment and for one without a model (whose turn a fault hands on), and
// every fault in GetText.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "BrokenCalls.h"
#include "CrashDocuments.h"
#include "support/ExpectedFaults.h"
#include "support/win32/ScriptClasses.h"

namespace {

struct ClassCrash {
    ScriptClass filterClass;
    BrokenCall call;
    ExpectedFault fault;
};

void PrintTo(const ClassCrash& c, std::ostream* os)
{
    *os << c.filterClass.label << " " << c.call.label << " " << c.fault.label;
}

class ApartmentCrashes : public CrashDocuments, public ::testing::WithParamInterface<ClassCrash> {};

TEST_P(ApartmentCrashes, EndTheDocumentAtTheFaultAndTheNextDocumentConverts)
{
    const ClassCrash& c = GetParam();
    const std::string extension = c.filterClass.extension;
    const std::string expectedLine = std::string(c.call.label) == "Load"
                                         ? std::string("LoadIFilter crashed")
                                         : c.call.name + (" crashed: " + c.fault.name);
    std::string crashed;
    std::vector<std::string> lines;
    {
        PluginLog log;
        crashed = convert("crash" + extension, withLine(c.call.script, std::string("crash ") + c.call.call +
                                                                           " " + c.fault.directive));
        lines = log.messages();
    }
    EXPECT_EQ(countLines(lines, expectedLine), 1) << expectedLine;
    if (c.call.endsThere == nullptr) {
        EXPECT_EQ(crashed, "(no handle)");
    } else {
        EXPECT_EQ(crashed, convert("ends-there.cks", c.call.endsThere));
    }
    const std::string healthy = convert("healthy" + extension, "chunk text none\ntext one\n");
    EXPECT_NE(healthy.find("one"), std::string::npos) << healthy;
}

std::vector<ClassCrash> crashCases()
{
    std::vector<ClassCrash> cases;
    const std::vector<ExpectedFault> faults = expectedFaults();
    for (const ScriptClass& filterClass : scriptClasses) {
        const std::string label = filterClass.label;
        if (label != "Apartment" && label != "NoModel") continue;
        for (const BrokenCall& call : brokenCalls) cases.push_back({filterClass, call, faults[0]});
        if (label != "Apartment") continue;
        for (std::size_t i = 1; i < faults.size(); ++i)
            cases.push_back({filterClass, brokenCalls[3], faults[i]});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ApartmentCrashes, ::testing::ValuesIn(crashCases()),
                         [](const ::testing::TestParamInfo<ClassCrash>& info) {
                             return std::string(info.param.filterClass.label) + info.param.call.label +
                                    info.param.fault.label;
                         });

}  // namespace
