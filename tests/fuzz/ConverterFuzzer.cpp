// The whole converter through the exported entry point, as the engine
// drives it: a chunk script (through the chunk-script filter, registered in
// process) or a plain-text file opened by makeViewer in the output format
// the input asks for, every block read back, and the output checked the way
// its readers check it. XML must be well-formed (libxml2 reads it), the
// UTF-8 formats well-formed UTF-8, HTML and RTF as strict readers accept
// them; the blocks keep their promises (within the capacity, NUL-ended,
// progress rising to 1000), a return to the start replays the first block,
// and two conversions of one document give the same bytes. Nothing may
// fault (neither a filter's call nor any code under makeViewer, whose guard
// would hide it), nothing may be left in the temporary folder.
//
// Scripts with crash or load-throw lines fault on purpose and are not what
// this target looks for; scripts that repeat a text (or hand it out) more
// than 99 times only make it slow, and endless ones end only at the
// document's time bound, each time elsewhere.
//
// Input: three bytes of choices, then the document.
//   byte 0: the output-format code (outputCodes below)
//   byte 1: the capacity of the blocks read (capacities below)
//   byte 2: bit 0 the document is a ".txt" file, not a chunk script;
//           bit 1 the output spills to a temporary file past 256 bytes;
//           bit 2 back to the start after the first block, which comes again;
//           bit 3 the input record's flag 0x800 (no prologue or epilogue);
//           bit 4 the chunk script's file has OLE property sets, made from the
//           bytes that follow (FuzzedStorage.h), and the script starts with
//           "init-flags ole", so that they are read
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFailure.h"
#include "FuzzedStorage.h"
#include "FuzzInput.h"
#include "FilterRegistry.h"
#include "converter/ReaderChecks.h"
#include "converter/posix/Libxml2Error.h"
#include "filters/CChunkScriptFilter.h"
#include "ifilter/AbandonedFilters.h"
#include "plugin/CFileParserBase.h"
#include "plugin/FilterFileParser.h"
#include "plugin/PluginEntry.h"
#include "support/FakeEngineStream.h"
#include "support/ScratchFolder.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"
#include "text/DWideString.h"

namespace {

const std::int32_t outputCodes[] = {0, 106, 107, 108, 202, 212, -212, 234, 238, 255, 256, 999};
const std::int32_t capacities[] = {32000, 4001, 1000, 100, 17, 3, 2};
constexpr std::uint32_t noPrologueFlag = 0x800;

// The debug log is on, so that its code runs too; its lines go nowhere.
void ignoreLogLine(const char*) {}

struct Environment {
    Environment() : temporary(folder.text() + "/tmp")
    {
        std::filesystem::create_directory(folder.path() / "tmp");
        registerInProcessFilter(".cks", &CChunkScriptFilter::create);
        oslMakeViewerInfo(0, &viewer);
        // The engine's record for the log: the line function in its first 8 bytes.
        struct {
            void (*line)(const char*);
            char rest[24];
        } record = {&ignoreLogLine, {}};
        viewer.debugLogFn(&record);
    }

    ScratchFolder folder{"fuzz-converter"};
    TemporaryFolderSetting temporary;
    OlePropertyProvider properties;
    ViewerInfo viewer{};
};

// Out of scope (see the top of the file).
bool isOutOfScope(const std::string& script)
{
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::size_t first = script.find_first_not_of(" \t", start);
        if (first < end &&
            (script.compare(first, 5, "crash") == 0 || script.compare(first, 10, "load-throw") == 0 ||
             script.compare(first, 7, "endless") == 0))
            return true;
        start = end + 1;
    }
    for (const char* option : {"repeat=", "pieces="}) {
        const std::size_t length = std::strlen(option);
        for (std::size_t at = script.find(option); at != std::string::npos; at = script.find(option, at + 1)) {
            const std::size_t value = at + length;
            const std::size_t valueEnd = script.find_first_of(", \t\r\n", value);
            if ((valueEnd == std::string::npos ? script.size() : valueEnd) - value > 2) return true;
        }
    }
    return false;
}

struct Block {
    std::int32_t count;
    std::int32_t progress;
    std::string bytes;
};

// One viewerRead into a buffer of exactly capacity bytes.
Block readBlock(const ViewerInfo& viewer, void* handle, std::int32_t capacity, bool replayed)
{
    std::vector<char> buffer(static_cast<std::size_t>(capacity), '\x7f');
    BlockRecord block;
    std::memset(&block, 0, sizeof block);
    block.capacity = capacity;
    block.buffer = buffer.data();
    viewer.readFn(handle, &block);
    if (block.count < 0 || block.count > capacity - 1)
        fuzzFailure("a block of " + std::to_string(block.count) + " bytes for a capacity of " +
                    std::to_string(capacity));
    // A block replayed from the cache is copied without its terminator.
    if (!replayed && block.count > 0 && buffer[static_cast<std::size_t>(block.count)] != 0)
        fuzzFailure("a block of " + std::to_string(block.count) + " bytes without its NUL");
    if (block.progress < 0 || block.progress > 1000)
        fuzzFailure("a block with the progress " + std::to_string(block.progress));
    return Block{block.count, block.progress,
                 std::string(buffer.data(), static_cast<std::size_t>(block.count))};
}

// Every block until a count of 0; with replay, back to the start after the
// first block, which must come again as it was.
std::string readAll(const ViewerInfo& viewer, void* handle, std::int32_t capacity, bool replay)
{
    std::string text;
    std::int32_t progress = 0;
    for (std::size_t blocks = 0;; ++blocks) {
        Block block = readBlock(viewer, handle, capacity, false);
        if (blocks == 0 && replay && block.count > 0) {
            PositionRecord start;
            std::memset(&start, 0, sizeof start);
            viewer.seekFn(handle, &start);
            const Block again = readBlock(viewer, handle, capacity, true);
            if (again.bytes != block.bytes || again.progress != block.progress)
                fuzzFailure("the first block came back as " + std::to_string(again.count) + " other bytes");
        }
        if (block.count == 0) break;
        if (block.progress < progress) fuzzFailure("the progress went back");
        progress = block.progress;
        text += block.bytes;
        if (text.size() > (std::size_t(1) << 30)) fuzzFailure("more than 1 GiB of output");
    }
    if (!text.empty() && progress != 1000)
        fuzzFailure("the last block's progress is " + std::to_string(progress) + ", not 1000");
    return text;
}

// What the format's readers would reject, or "".
std::string readerProblem(std::int32_t code, const std::string& text, bool prologue)
{
    switch (code) {
    case 108: {
        if (!prologue) return utf8Problem(text);
        const std::string problem = xmlProblem(text);
        return problem.empty() ? libxml2Error(text) : problem;
    }
    case 107:
    case 238:
    case 255: return utf8Problem(text);
    case 212:
    case -212: return rtfProblem(text);
    case 202: return "";
    default: return htmlProblem(text, code == 106);
    }
}

// makeViewer contains any fault inside it, and the client any fault of the
// filter's load, both answering as for a document that cannot be opened.
// For such an answer the same open without the guard must answer the same,
// and the load itself must not fault, or the fault was hidden.
void expectNoHiddenFault(const ViewerRequest& request, const std::string& path)
{
    if (void* handle = FileParsers::makeViewerImp(&request)) {
        viewerDestroy(handle);
        fuzzFailure("makeViewer gave no handle where the open without the guard gave one");
    }
    const DWideString widePath(path.c_str());
    IFilter* filter = nullptr;
    if (SUCCEEDED(LoadIFilter(widePath.text(), nullptr, reinterpret_cast<void**>(&filter))) &&
        filter != nullptr)
        filter->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Environment environment;
    const ViewerInfo& viewer = environment.viewer;
    FuzzInput input(data, size);
    const std::int32_t code = input.choose(outputCodes);
    const std::int32_t capacity = input.choose(capacities);
    const std::uint8_t options = input.byte();
    const bool plainText = options & 1;
    const bool spill = options & 2;
    const bool replay = options & 4;
    const bool prologue = !(options & 8);
    const bool propertySets = !plainText && (options & 16);
    const TestStorage storage = propertySets ? fuzzedStorage(input) : TestStorage();
    const std::string document = (propertySets ? "init-flags ole\n" : "") + input.rest();
    if (!plainText && isOutOfScope(document)) return 0;

    const std::string path = environment.folder.write(plainText      ? "document.txt"
                                                      : propertySets ? "document-ole.cks"
                                                                     : "document.cks",
                                                      document);
    if (propertySets) environment.properties.add(path, storage);
    OlePropertyProvider::clearCalls();
    FakeEngineStream stream(document);
    stream.record().fileName = path.c_str();
    if (!prologue) stream.record().flags = noPrologueFlag;
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &stream.record();
    request.outputFormat = code;
    SpillThresholdSetting threshold(spill ? 256 : CWriterToTemp::startingSpillThreshold());

    const int abandoned = abandonedFilterCount();
    std::string texts[2];
    bool opened[2];
    for (int pass = 0; pass < 2; ++pass) {
        void* handle = viewer.makeViewerFn(&request);
        opened[pass] = handle != nullptr;
        if (handle != nullptr) {
            texts[pass] =
                pass == 0 ? readAll(viewer, handle, capacity, replay) : readAll(viewer, handle, 32000, false);
            viewer.destroyFn(handle);
        } else if (pass == 0) {
            expectNoHiddenFault(request, path);
        }
        if (abandonedFilterCount() != abandoned) fuzzFailure("a filter faulted and was abandoned");
        if (OlePropertyProvider::liveObjects() != 0) fuzzFailure("a property-set object was not released");
        if (!std::filesystem::is_empty(environment.folder.path() / "tmp"))
            fuzzFailure("a file was left in the temporary folder");
    }
    if (opened[0] != opened[1] || texts[0] != texts[1])
        fuzzFailure("two conversions of one document differ: " + std::to_string(texts[0].size()) + " and " +
                    std::to_string(texts[1].size()) + " bytes");
    if (!opened[0]) return 0;
    const std::string problem = readerProblem(code, texts[0], prologue);
    if (!problem.empty()) {
        // The output around the offset that the problem names.
        const std::size_t at = problem.find("at byte ");
        const std::size_t offset =
            at == std::string::npos ? 0 : std::strtoull(problem.c_str() + at + 8, nullptr, 10);
        const std::size_t from = offset > 400 ? offset - 400 : 0;
        fuzzFailure("format " + std::to_string(code) + ": " + problem + ", the output from byte " +
                    std::to_string(from) + ": \"" + escapedBytes(texts[0].substr(from), 600) + "\"");
    }
    return 0;
}
