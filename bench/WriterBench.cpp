// Text through the HTML, RTF, XML and UTF-8 writers as the formatter hands
// it over, into a sink that stages its writes as the output sink does and
// drops them: runs of UTF-16 units (every writer), or runs of UTF-8 (the
// writers that take it), over texts of several scripts. Bytes per second
// count the text's UTF-8 bytes, as the converter's input. The last rows
// take single characters through writeChar, the slowest way in.
//
// Instructions per byte: callgrind with --collect-atstart=no and
// --toggle-collect on the benchmark's function (textRuns, singleChars), for
// one row and --benchmark_min_time=0 (one pass over the text of 1 MiB).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/CWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"
#include "writers/IUtf8RunWriter.h"

namespace {

// Stages writes in blocks of 8 KiB, as the output sink does, and forgets
// them.
class CDroppingSink : public CWriter {
public:
    CDroppingSink()
    {
        setBufferSize(0);
        stageWrites(8192);
        setStageLimit(INT64_MAX);
    }
    void writeRaw(const char*, std::int32_t length) override { m_delivered += length; }

private:
    std::int64_t m_delivered = 0;
};

enum class Script { ascii, mixed, german, dense, cyrillic, cjk };

// Words of each script, UTF-8.
std::vector<std::string> wordsOf(Script script)
{
    switch (script) {
    case Script::ascii:
        return {"the",     "of",     "and",    "to",        "in",    "report",
                "meeting", "garden", "budget", "committee", "season"};
    case Script::mixed:
        // The words of the throughput bench's mixed paragraphs, but its
        // emoji: runs of units hold no pairs.
        return {"Paragraph",
                "12:",
                "the",
                "caf\xC3\xA9",
                "on",
                "Rue",
                "L\xC3\xA9pine,",
                "\"roses",
                "&",
                "tulips\"",
                "<",
                "100",
                "%",
                ">",
                "8,",
                "\xE6\x97\xA5\xE6\x9C\xAC.",
                "A",
                "second",
                "line",
                "of",
                "plain",
                "words",
                "that",
                "most",
                "documents",
                "are",
                "made",
                "of,",
                "nothing",
                "more."};
    case Script::german:
        return {"der",
                "die",
                "und",
                "mit",
                "Stra\xC3\x9F"
                "e",
                "Gr\xC3\xB6\xC3\x9F"
                "e",
                "sch\xC3\xB6n",
                "m\xC3\xBCssen",
                "werden",
                "nicht",
                "\xC3\x9C"
                "bung"};
    case Script::dense:
        return {"caf\xC3\xA9",
                "<b>",
                "&amp;",
                "\"quoted\"",
                "\xE6\x97\xA5\xE6\x9C\xAC",
                "na\xC3\xAFve",
                "x<y",
                "\xE2\x82\xAC"
                "5",
                "words",
                "and",
                "more",
                "\xE2\x80\x94"};
    case Script::cyrillic:
        return {"\xD0\xB3\xD0\xBE\xD1\x81\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80\xD1\x81\xD1\x82\xD0\xB2\xD0\xBE",
                "\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C",
                "\xD0\xB1\xD0\xB5\xD0\xB7\xD0\xBE\xD0\xBF\xD0\xB0\xD1\x81\xD0\xBD\xD0\xBE\xD1\x81\xD1\x82\xD1"
                "\x8C",
                "\xD0\xB8", "\xD0\xB2"};
    case Script::cjk:
        return {"\xE4\xB8\xAD\xE5\x8D\x8E\xE4\xBA\xBA\xE6\xB0\x91", "\xE5\x85\xB1\xE5\x92\x8C\xE5\x9B\xBD",
                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE", "\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x92",
                "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x80\x82"};
    }
    return {};
}

// About 1 MiB of lines of words (CJK without spaces).
std::string textOf(Script script)
{
    const std::vector<std::string> words = wordsOf(script);
    std::string text;
    std::uint32_t state = 29;
    for (int word = 0; text.size() < (1u << 20); ++word) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % words.size()];
        text += word % 12 == 11 ? "\n" : script == Script::cjk ? "" : " ";
    }
    return text;
}

std::basic_string<WCHAR> unitsOf(const std::string& text)
{
    std::basic_string<WCHAR> units;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        units += static_cast<WCHAR>(c);
        i += static_cast<std::size_t>(length);
    }
    return units;
}

// Where each line starts and ends (its LF, or the end).
template <typename Element>
std::vector<std::size_t> lineEnds(const std::basic_string<Element>& text)
{
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == Element('\n')) ends.push_back(at);
    }
    return ends;
}

// Lines as the formatter passes them: a run per line, a line break
// between.
template <typename Element, typename WriteRun>
void writeLines(ITextWriter& writer, const std::basic_string<Element>& text,
                const std::vector<std::size_t>& ends, WriteRun writeRun)
{
    std::size_t at = 0;
    for (std::size_t end : ends) {
        writeRun(text.data() + at, static_cast<std::int64_t>(end - at));
        if (end < text.size()) writer.lineBreak();
        at = end + 1;
    }
}

// A script's text as UTF-8 and as units, made once, before the benchmarks
// run (so that a profile of a benchmark function holds the writing alone).
struct Text {
    std::string bytes;
    std::basic_string<WCHAR> units;
    std::vector<std::size_t> byteLineEnds;
    std::vector<std::size_t> unitLineEnds;
};

const Text& textFor(Script script)
{
    static Text texts[6];
    Text& text = texts[static_cast<int>(script)];
    if (text.bytes.empty()) {
        text.bytes = textOf(script);
        text.units = unitsOf(text.bytes);
        text.byteLineEnds = lineEnds(text.bytes);
        text.unitLineEnds = lineEnds(text.units);
    }
    return text;
}

// Runs of units (Element WCHAR) or of UTF-8 (char).
template <typename Writer, typename Element>
void textRuns(benchmark::State& state, Script script)
{
    const Text& text = textFor(script);
    CDroppingSink sink;
    Writer writer;
    writer.setSink(&sink);
    if (sizeof(Element) == 1 && writer.utf8RunWriter() == nullptr) {
        state.SkipWithError("the writer takes no UTF-8");
        return;
    }
    for (auto _ : state) {
        if constexpr (sizeof(Element) == 1) {
            IUtf8RunWriter& runs = *writer.utf8RunWriter();
            writeLines(writer, text.bytes, text.byteLineEnds,
                       [&](const char* run, std::int64_t n) { runs.writeUtf8Run(run, n); });
        } else {
            writeLines(writer, text.units, text.unitLineEnds,
                       [&](const WCHAR* run, std::int64_t n) { writer.writeRun(run, n); });
        }
    }
    benchmark::DoNotOptimize(sink.total());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.bytes.size()));
}

template <typename Writer>
void singleChars(benchmark::State& state, Script script)
{
    const Text& text = textFor(script);
    CDroppingSink sink;
    Writer writer;
    writer.setSink(&sink);
    for (auto _ : state) {
        for (WCHAR c : text.units) writer.writeChar(c);
    }
    benchmark::DoNotOptimize(sink.total());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.units.size()));
}

const struct {
    const char* name;
    Script script;
} scripts[] = {{"ascii", Script::ascii}, {"mixed", Script::mixed},       {"german", Script::german},
               {"dense", Script::dense}, {"cyrillic", Script::cyrillic}, {"cjk", Script::cjk}};

// Every writer and way in over every script, named writer/way/script.
bool registerAll()
{
    using Bench = void (*)(benchmark::State&, Script);
    const struct {
        const char* name;
        Bench bench;
    } ways[] = {{"html/utf8_runs", textRuns<CHtmlTextWriter, char>},
                {"html/unit_runs", textRuns<CHtmlTextWriter, WCHAR>},
                {"rtf/utf8_runs", textRuns<CRtfTextWriter, char>},
                {"rtf/unit_runs", textRuns<CRtfTextWriter, WCHAR>},
                {"xml/utf8_runs", textRuns<CXmlTextWriter, char>},
                {"xml/unit_runs", textRuns<CXmlTextWriter, WCHAR>},
                {"utf8/utf8_runs", textRuns<CUtf8TextWriter, char>},
                {"utf8/unit_runs", textRuns<CUtf8TextWriter, WCHAR>},
                {"html/single_chars", singleChars<CHtmlTextWriter>},
                {"rtf/single_chars", singleChars<CRtfTextWriter>}};
    for (const auto& script : scripts) textFor(script.script);
    for (const auto& way : ways) {
        for (const auto& script : scripts) {
            benchmark::RegisterBenchmark((std::string(way.name) + "/" + script.name).c_str(), way.bench,
                                         script.script);
        }
    }
    return true;
}

const bool registered = registerAll();

}  // namespace
