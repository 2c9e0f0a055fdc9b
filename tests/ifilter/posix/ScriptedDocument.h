// Chunk scripts as documents: the script filter registered in process for
// ".cks", a client that records its events, and the filter last created.
#pragma once

#include <string>
#include <vector>

#include "filters/CChunkScriptFilter.h"
#include "ifilter/CIFilterClient.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

// Every event as one string: "begin", "text:<bytes>", "property:<n>=<v>",
// "eow", "eos", "eop", "eoc".
class RecordingClient final : public CIFilterClient {
public:
    void onText(const char* text, std::int32_t length) override;
    void onProperty(const char* name, const char* value) override;
    void onEndOfChapter() override;
    void onEndOfParagraph() override;
    void onEndOfSentence() override;
    void onEndOfWord() override;
    void onBeginParse() override;

    std::vector<std::string> m_events;
    // The text events' bytes put together.
    std::string m_text;
};

// Registers the script filter for ".cks" while alive, remembering the last
// filter it made.
class ScriptedFilters {
public:
    ScriptedFilters();
    ~ScriptedFilters();

    ScriptedFilters(const ScriptedFilters&) = delete;
    ScriptedFilters& operator=(const ScriptedFilters&) = delete;

    // The last filter made, or null; it stays alive while this object does.
    static CChunkScriptFilter* last();
};

// Writes script to name in folder; the file's path.
std::string writeScript(const ScratchFolder& folder, const std::string& name, const std::string& script);
