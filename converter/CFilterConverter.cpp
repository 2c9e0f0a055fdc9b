#include "converter/CFilterConverter.h"

#include <cstddef>
#include <cstring>

#include "diag/BuildDate.h"
#include "diag/Logging.h"

namespace FileParsers {

namespace {

constexpr std::int64_t pathCapacity = 1023;

}  // namespace

CFilterConverter::CFilterConverter(const InputStreamRecord* input)
    : CConverterBase(input), m_path(pathCapacity)
{
    m_client.setFormatter(&formatter());
    m_client.watchOutput(&output());
    formatter().leaveStringMode();

    std::memset(&m_input, 0, sizeof m_input);
    if (input != nullptr) {
        constexpr std::size_t sizeOffset = offsetof(InputStreamRecord, sizeField);
        versionedCopy(&m_input, input, sizeOffset, InputStreamRecord::defaultSize);
    }

    DebugLogScope scope("CFilterConverter::CFilterConverter", buildDate());
    logText("File: ", m_input.fileName);

    m_path.assign(m_input.fileName);
    // A temporary name of nothing but white space names no file.
    if (!isBlankText(m_input.temporaryName)) {
        m_path.assign(m_input.temporaryName);
        logText("Using temp file: ", m_input.temporaryName);
    }

    // Another apartment model already on this thread is no reason to
    // decline: the filter is opened all the same. Every successful call, the
    // S_FALSE of a thread already in the multithreaded apartment included,
    // counts once and is balanced once, so the caller's COM state comes back
    // as it was.
    m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));

    logLine("Opening filter...");
    setOpen(m_client.open(m_path.text()));
    logLine(isOpen() ? "IFilter client constructed successfully" : "IFilter client could not be constructed");
}

CFilterConverter::~CFilterConverter()
{
    m_client.releaseFilter();
    if (m_comInitialised) {
        CoUninitialize();
        m_comInitialised = false;
    }
}

void CFilterConverter::convert()
{
    formatter().startDocument(true);
    m_client.parse();
    if (!isFinished()) {
        formatter().finishDocument(true);
        setFinished(true);
    }
    // The filter is not needed once its text has been taken.
    m_client.releaseFilter();
}

std::int32_t CFilterConverter::getProgress()
{
    return isFinished() ? 1000 : CConverterBase::getProgress();
}

}  // namespace FileParsers
