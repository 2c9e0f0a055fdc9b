#include "io/CWriterToTemp.h"

#include <cstdint>
#include <new>

#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "io/CInputFileBuffer.h"

namespace {
constexpr int copyPiece = 1024;
// The spill writer's block: one read of the file for each block written.
constexpr std::int64_t fileReaderBuffer = 65536;
// A chunk of the memory stage: a block of it goes whole into a chunk.
constexpr std::int32_t stageBlock = 8192;
constexpr std::int64_t noStageLimit = INT64_MAX;
}  // namespace

std::atomic<std::int64_t> CWriterToTemp::s_startingSpillThreshold{initialSpillThreshold};

void CWriterToTemp::setStartingSpillThreshold(std::int64_t bytes)
{
    s_startingSpillThreshold = bytes;
}

std::int64_t CWriterToTemp::startingSpillThreshold()
{
    return s_startingSpillThreshold;
}

CWriterToTemp::CWriterToTemp()
    : m_target(&m_memoryStage),
      m_spillThreshold(s_startingSpillThreshold),
      m_memoryLimit(memoryLimitFactor * m_spillThreshold)
{
    setBufferSize(0);
    stageWrites(stageBlock);
    placeStageLimit();
}

CWriterToTemp::~CWriterToTemp()
{
    dropOwnedReader();
    delete m_spillWriter;
}

const char* CWriterToTemp::spillFileName() const
{
    return m_spillWriter ? m_spillWriter->file().getName() : "";
}

void CWriterToTemp::dropOwnedReader()
{
    if (m_ownsReader) delete m_reader;
    m_reader = nullptr;
    m_ownsReader = false;
}

void CWriterToTemp::writeRaw(const char* bytes, std::int32_t length)
{
    // A document with a hole is no document: nothing more is kept.
    if (m_incomplete) return;
    const std::int64_t old = m_bytesWritten;
    const std::int64_t grown = old + length;
    if (old >= m_spillThreshold && m_target == &m_memoryStage && !spill()) {
        if (grown >= m_memoryLimit) {
            loseOutput("Output too large for memory in CWriterToTemp -- the output is incomplete");
            return;
        }
        m_spillThreshold *= 2;
    }
    m_target->write(bytes, length);
    m_bytesWritten = grown;
    checkTarget();
    placeStageLimit();
}

void CWriterToTemp::placeStageLimit()
{
    // Lost output takes nothing, staged or not; in memory, the write that
    // starts at the spill threshold tries to spill.
    if (m_incomplete || m_finished) {
        setStageLimit(0);
    } else if (m_target == &m_memoryStage) {
        const std::int64_t left = m_spillThreshold - m_bytesWritten;
        setStageLimit(left > 0 ? left : 0);
    } else {
        setStageLimit(noStageLimit);
    }
}

void CWriterToTemp::checkTarget()
{
    if (m_target == &m_memoryStage) {
        if (m_memoryStage.failed()) loseOutput("Out of memory in CWriterToTemp -- the output is incomplete");
    } else if (!m_spillWriter->isOk()) {
        loseOutput("Unable to write temporary file for CWriterToTemp -- the output is incomplete");
    }
}

void CWriterToTemp::loseOutput(const char* why)
{
    m_incomplete = true;
    placeStageLimit();
    logLine(why);
    noteOutcome(OutcomeStatus::failed, nullptr, S_OK, nullptr, why);
}

bool CWriterToTemp::spill()
{
    if (m_finished) return false;
    if (m_spillWriter) return true;
    CWriterToFile* spillWriter = new CWriterToFile;
    if (spillWriter->file().createTempFile("CTOSCVT", true) != 0) {
        logLine("Unable to create temporary file for CWriterToTemp -- temp folder must be full or invalid");
        delete spillWriter;
        return false;
    }
    CReader* memory = m_memoryStage.getReader();
    memory->rewind();
    // A reader without its buffer would copy nothing; the output stays in
    // memory, whole, for a later attempt.
    if (!memory->hasBuffer()) {
        delete spillWriter;
        return false;
    }
    char piece[copyPiece];
    for (std::int32_t n; (n = memory->read(piece, copyPiece)) > 0;) spillWriter->write(piece, n);
    m_memoryStage.emptyStore();
    m_spillWriter = spillWriter;
    m_target = spillWriter;
    return true;
}

CReader* CWriterToTemp::finishAndGetReader()
{
    if (m_finished) return m_reader;
    deliverStage();
    m_finished = true;
    placeStageLimit();
    if (!m_incomplete) {
        // The file stays open: the reader reads it through the same handle.
        m_target->deliverStaged();
        checkTarget();
    }
    dropOwnedReader();
    if (m_incomplete) return nullptr;
    if (m_spillWriter) {
        m_reader = new CInputFileBuffer(m_spillWriter->file().handle(), fileReaderBuffer);
        m_ownsReader = true;
    } else {
        m_reader = m_memoryStage.getReader();
        m_reader->rewind();
    }
    // Without its buffer the reader would read nothing. Once it has the
    // buffer for the first segment, every later one fits it.
    if (!m_reader->hasBuffer()) {
        dropOwnedReader();
        loseOutput("Out of memory for the reader of CWriterToTemp -- the output is unreadable");
    }
    return m_reader;
}

void CWriterToTemp::reset()
{
    // Staged bytes would have been written: they count for the earlier passes.
    m_bytesOfEarlierPasses += stagedLength();
    dropStage();
    // The reader goes first: it reads the spill file through the writer's handle.
    dropOwnedReader();
    m_memoryStage.emptyStore();
    if (m_spillWriter) {
        m_spillWriter->flush();
        delete m_spillWriter;
        m_spillWriter = nullptr;
    }
    m_target = &m_memoryStage;
    m_bytesOfEarlierPasses += m_bytesWritten;
    m_bytesWritten = 0;
    m_finished = false;
    m_incomplete = false;
    placeStageLimit();
}
