// A filter on an apartment thread of its own behind CApartmentFilter, with
// the chunk-script filter made there (on both platforms, whatever class it
// stands for): the same answers as the filter gives directly; a fault in
// each call told through the report, after which nothing is called; a call
// past its deadline given up on; classes without a threading model taking
// turns, a fault handing the turn on (the tsan preset's share).
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "filters/CChunkScriptFilter.h"
#include "ifilter/AbandonedFilters.h"
#include "ifilter/CApartmentFilter.h"
#include "ifilter/CIFilterClient.h"
#include "support/ExpectedFaults.h"
#include "support/ScratchFolder.h"

namespace {

using CallEnd = DApartmentThread::CallEnd;

HRESULT makeScriptFilter(const FilterClass&, LPCWSTR path, IFilter** filter)
{
    return CChunkScriptFilter::create(path, filter);
}

CallDeadline after(int milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

FilterClass classOf(FilterThreading threading)
{
    FilterClass made{};
    made.threading = threading;
    return made;
}

std::string utf8Of(const WCHAR* units, ULONG count)
{
    std::string out;
    for (ULONG i = 0; i < count; ++i) {
        out += units[i] == 0 ? '@' : units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    }
    return out;
}

// The answers to the calls the chunk loop makes, as text, up to the end
// of the chunks or a call that answers E_FAIL.
std::string transcript(IFilter* filter)
{
    std::ostringstream out;
    out << std::hex;
    ULONG flags = 0;
    HRESULT result = filter->Init(CIFilterClient::initFlags, 0, nullptr, &flags);
    out << "init " << result << " " << flags << "\n";
    for (int chunks = 0; chunks < 50 && result != E_FAIL; ++chunks) {
        STAT_CHUNK chunk{};
        result = filter->GetChunk(&chunk);
        out << "chunk " << result << " " << chunk.idChunk << " " << chunk.breakType << " " << chunk.flags
            << " " << chunk.attribute.psProperty.ulKind;
        if (chunk.attribute.psProperty.ulKind == PRSPEC_PROPID) {
            out << " " << chunk.attribute.psProperty.propid;
        } else if (chunk.attribute.psProperty.lpwstr != nullptr) {
            const WCHAR* name = chunk.attribute.psProperty.lpwstr;
            ULONG length = 0;
            while (name[length] != 0) ++length;
            out << " " << utf8Of(name, length);
        }
        out << "\n";
        if (result == FILTER_E_END_OF_CHUNKS || result == E_FAIL) break;
        if (FAILED(result)) continue;
        if (chunk.flags & CHUNK_TEXT) {
            for (int pieces = 0; pieces < 50; ++pieces) {
                // Five units offered; what the filter leaves of them shows.
                WCHAR units[5] = {'-', '-', '-', '-', '-'};
                ULONG count = 5;
                result = filter->GetText(&count, units);
                out << "text " << result << " " << count << " " << utf8Of(units, 5) << "\n";
                if (FAILED(result)) break;
            }
        } else {
            PROPVARIANT* value = nullptr;
            result = filter->GetValue(&value);
            out << "value " << result;
            if (value != nullptr) {
                out << " " << value->vt << " " << value->lVal;
                PropVariantClear(value);
                CoTaskMemFree(value);
            }
            out << "\n";
        }
    }
    return out.str();
}

class ApartmentFilter : public ::testing::Test {
protected:
    CApartmentFilter* load(const std::string& script, FilterThreading threading = FilterThreading::apartment)
    {
        m_path = m_folder.write("doc.cks", script);
        const std::wstring wide(m_path.begin(), m_path.end());
        std::basic_string<WCHAR> path(wide.begin(), wide.end());
        return CApartmentFilter::load(&makeScriptFilter, classOf(threading), path.c_str(), m_report,
                                      m_result);
    }

    ScratchFolder m_folder{"apartment-filter"};
    std::string m_path;
    FilterCallReport m_report;
    HRESULT m_result = E_FAIL;
};

const char everyAnswer[] =
    "init-flags 0x10\n"
    "chunk text none\ntext Hello\\0there, a longer piece\ntext/claim=9 ab\n"
    "chunk-error FILTER_E_ACCESS x2\n"
    "chunk value eop propid=2\nvalue I4 42\n"
    "chunk text eow name=custom\ntext/result=FILTER_S_LAST_TEXT last\n"
    "chunk text eos\ntext-error FILTER_E_PASSWORD\n"
    "chunk value none propid=4\nvalue-error FILTER_E_NO_VALUES\n";

TEST_F(ApartmentFilter, AnswersAsTheFilterItself)
{
    IFilter* direct = nullptr;
    ASSERT_EQ(CChunkScriptFilter::createFromText(everyAnswer, &direct), S_OK);
    const std::string expected = transcript(direct);
    direct->Release();
    CApartmentFilter* filter = load(everyAnswer);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(m_result, S_OK);
    EXPECT_EQ(transcript(filter), expected);
    EXPECT_EQ(m_report.end, CallEnd::returned);
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(m_report.end, CallEnd::returned);
}

TEST_F(ApartmentFilter, AFilterThatCannotBeMadeGivesNoneAndItsResult)
{
    EXPECT_EQ(load("not a directive\n"), nullptr);
    EXPECT_EQ(m_result, FILTER_E_UNKNOWNFORMAT);
    EXPECT_EQ(m_report.end, CallEnd::returned);
}

struct BrokenCase {
    const char* label;
    const char* script;
};

const BrokenCase brokenCases[] = {
    {"Load", "crash load null-write\nchunk text none\ntext one\n"},
    {"Init", "crash init null-write\nchunk text none\ntext one\n"},
    {"GetChunk", "chunk text none\ntext one\ncrash get-chunk null-write\nchunk text eop\ntext two\n"},
    {"GetText", "chunk text none\ntext one\ncrash get-text null-write\ntext two\n"},
    {"GetValue", "chunk value none propid=2\ncrash get-value null-write\nvalue I4 1\n"},
    {"Release", "crash release null-write\nchunk text none\ntext one\n"},
};

class ApartmentFilterFaults : public ApartmentFilter, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ApartmentFilterFaults, AreReportedAndNothingIsCalledAgain)
{
    const std::string label = GetParam().label;
    CApartmentFilter* filter = load(GetParam().script);
    if (label == "Load") {
        EXPECT_EQ(m_result, E_FAIL);
    } else {
        ASSERT_NE(filter, nullptr);
        transcript(filter);
        if (label == "Release") {
            EXPECT_EQ(m_report.end, CallEnd::returned);
            filter->Release();
        }
    }
    EXPECT_EQ(m_report.end, CallEnd::faulted);
    EXPECT_EQ(std::string(m_report.fault.name), expectedFaults()[0].name);
    ASSERT_NE(filter, nullptr);
    STAT_CHUNK chunk{};
    EXPECT_EQ(filter->GetChunk(&chunk), E_UNEXPECTED);
    EXPECT_EQ(m_report.end, CallEnd::faulted);
    // Kept, as its callers keep it.
    abandonFilter(filter);
}

INSTANTIATE_TEST_SUITE_P(Table, ApartmentFilterFaults, ::testing::ValuesIn(brokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.label; });

TEST_F(ApartmentFilter, ACallPastItsDeadlineIsGivenUpOn)
{
    CApartmentFilter* filter = load("chunk text none\ntext one\nhang get-chunk\nchunk text eop\ntext two\n");
    ASSERT_NE(filter, nullptr);
    m_report.deadline = after(100);
    STAT_CHUNK chunk{};
    EXPECT_EQ(filter->GetChunk(&chunk), S_OK);
    EXPECT_EQ(filter->GetChunk(&chunk), E_FAIL);
    EXPECT_EQ(m_report.end, CallEnd::timedOut);
    EXPECT_EQ(filter->GetChunk(&chunk), E_UNEXPECTED);
    abandonFilter(filter);
}

TEST_F(ApartmentFilter, TheReleaseWaitsForItsOwnBoundNotForTheConversionsDeadline)
{
    CApartmentFilter* filter = load("chunk text none\ntext one\n");
    ASSERT_NE(filter, nullptr);
    m_report.deadline = after(-1);
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(m_report.end, CallEnd::returned);

    filter = load("chunk text none\ntext one\nhang release\n");
    ASSERT_NE(filter, nullptr);
    m_report.releaseBound = std::chrono::milliseconds(100);
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(m_report.end, CallEnd::timedOut);
    abandonFilter(filter);
}

TEST_F(ApartmentFilter, ClassesWithoutAModelTakeTurnsAndAFaultHandsTheTurnOn)
{
    CApartmentFilter* first =
        load("chunk text none\ntext one\ncrash get-chunk null-write\n", FilterThreading::single);
    ASSERT_NE(first, nullptr);
    FilterCallReport waiting;
    waiting.deadline = after(100);
    HRESULT result = S_OK;
    const std::basic_string<WCHAR> path(m_path.begin(), m_path.end());
    EXPECT_EQ(CApartmentFilter::load(&makeScriptFilter, classOf(FilterThreading::single), path.c_str(),
                                     waiting, result),
              nullptr);
    EXPECT_EQ(waiting.end, CallEnd::timedOut);
    // Another class is no single one: it does not wait.
    FilterCallReport otherCalls;
    otherCalls.deadline = after(60000);
    CApartmentFilter* other = CApartmentFilter::load(&makeScriptFilter, classOf(FilterThreading::apartment),
                                                     path.c_str(), otherCalls, result);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(otherCalls.end, CallEnd::returned);
    other->Release();
    EXPECT_EQ(otherCalls.end, CallEnd::returned);
    STAT_CHUNK chunk{};
    EXPECT_EQ(first->GetChunk(&chunk), S_OK);
    EXPECT_EQ(first->GetChunk(&chunk), E_FAIL);
    EXPECT_EQ(m_report.end, CallEnd::faulted);
    abandonFilter(first);
    FilterCallReport next;
    next.deadline = after(60000);
    CApartmentFilter* second = CApartmentFilter::load(&makeScriptFilter, classOf(FilterThreading::single),
                                                      path.c_str(), next, result);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(next.end, CallEnd::returned);
    second->Release();
    // Released, it hands the turn on as well.
    CApartmentFilter* third = CApartmentFilter::load(&makeScriptFilter, classOf(FilterThreading::single),
                                                     path.c_str(), next, result);
    ASSERT_NE(third, nullptr);
    third->Release();
}

}  // namespace
