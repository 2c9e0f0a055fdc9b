/*
 * Registers a factory for script documents that keeps its own reference to the newest filter, so a
 * test can inspect it after the code under test has let go. On destruction the factory is
 * unregistered before that reference is dropped, so no filter made later is remembered. The client
 * turns each callback into a string, keeping the order of events.
 */
#include "posix/ScriptedDocument.h"

#include "FilterRegistry.h"

namespace {

CChunkScriptFilter* lastFilter = nullptr;

void forgetLast()
{
    if (lastFilter != nullptr) lastFilter->Release();
    lastFilter = nullptr;
}

HRESULT recordingFactory(LPCWSTR path, IFilter** filter)
{
    const HRESULT result = CChunkScriptFilter::create(path, filter);
    if (SUCCEEDED(result) && *filter != nullptr) {
        // Gives up the earlier filter first; the AddRef below then pays for the remembered
        // pointer, leaving the caller's reference untouched.
        forgetLast();
        lastFilter = static_cast<CChunkScriptFilter*>(*filter);
        lastFilter->AddRef();
    }
    return result;
}

}  // namespace

void RecordingClient::onText(const char* text, std::int32_t length)
{
    // Built from the length, so zero bytes inside the text are kept.
    m_events.push_back("text:" + std::string(text, static_cast<std::size_t>(length)));
    m_text.append(text, static_cast<std::size_t>(length));
}

void RecordingClient::onProperty(const char* name, const char* value)
{
    m_events.push_back(std::string("property:") + name + "=" + value);
}

void RecordingClient::onEndOfChapter()
{
    m_events.push_back("eoc");
}
void RecordingClient::onEndOfParagraph()
{
    m_events.push_back("eop");
}
void RecordingClient::onEndOfSentence()
{
    m_events.push_back("eos");
}
void RecordingClient::onEndOfWord()
{
    m_events.push_back("eow");
}
void RecordingClient::onBeginParse()
{
    m_events.push_back("begin");
}

ScriptedFilters::ScriptedFilters()
{
    registerInProcessFilter(".cks", &recordingFactory);
}

ScriptedFilters::~ScriptedFilters()
{
    registerInProcessFilter(".cks", nullptr);
    forgetLast();
}

CChunkScriptFilter* ScriptedFilters::last()
{
    return lastFilter;
}

std::string writeScript(const ScratchFolder& folder, const std::string& name, const std::string& script)
{
    return folder.write(name, script);
}
