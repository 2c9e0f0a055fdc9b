// osvconvert --batch with eight workers against one, in the ThreadSanitizer
// preset's share of the tests: its osvconvert reports any race between the
// workers and fails the run.
#include <string>

#include "BatchTree.h"

namespace {

using namespace batchtree;

TEST_F(OsvconvertBatch, EightWorkersConvertAsOneDoes)
{
    for (int i = 0; i < 60; ++i)
        write("many/d" + std::to_string(i) + ".cks", i % 3 == 0 ? std::string(titleScript) : crashScript);
    const fs::path one = m_folder.path() / "one.jsonl";
    const fs::path many = m_folder.path() / "many.jsonl";
    const fs::path oneOut = m_out;
    ASSERT_EQ(batch({"-j", "1", "--report", one.u8string()}).status, exitSomeFailed);
    m_out = m_folder.path() / "out8";
    const ProgramResult result = batch({"-j", "8", "--report", many.u8string()});
    EXPECT_EQ(result.status, exitSomeFailed) << result.err;
    const auto oneLines = report(one);
    const auto manyLines = report(many);
    ASSERT_EQ(manyLines.size(), oneLines.size());
    for (const auto& line : oneLines) {
        const nlohmann::json& other = manyLines.at(line.first);
        EXPECT_EQ(other["status"], line.second["status"]) << line.first;
        EXPECT_EQ(other["log"], line.second["log"]) << line.first;
        EXPECT_EQ(other["fields"], line.second["fields"]) << line.first;
    }
    EXPECT_EQ(outputs(m_out), outputs(oneOut));
    EXPECT_TRUE(readFile(m_out / "many" / "d0.cks.html") == readFile(oneOut / "many" / "d0.cks.html"));
}

}  // namespace
