#include "converter/CConverterBase.h"

#include <cstring>

namespace FileParsers {

namespace {

// The engine's defaults: nothing in this library reads past the size field.
void setDefaultOptions(OptionsRecord& options)
{
    std::memset(&options, 0, sizeof options);
    options.sizeField = OptionsRecord::defaultSize;
}

}  // namespace

CConverterBase::CConverterBase(const InputStreamRecord* input) : m_input(inputBufferSize)
{
    setDefaultOptions(m_options);
    // Only the record is taken: nothing is read until a converter asks.
    m_input.stream().attach(input);
    m_formatter.setSink(&m_output);
    takePrologueFlag();
}

CConverterBase::~CConverterBase() = default;

void CConverterBase::takePrologueFlag()
{
    m_formatter.setSuppressPrologue((m_input.stream().record().flags & noPrologueFlag) != 0);
}

void CConverterBase::attachInput(const InputStreamRecord* record)
{
    m_input.attach(record, false);
    takePrologueFlag();
}

CFootnoteFormatter& CConverterBase::footnotes()
{
    if (m_footnotes == nullptr) {
        m_footnotes = std::make_unique<CFootnoteFormatter>();
        m_footnotes->setMainFormatter(&m_formatter);
        if (m_outputFormatSet) m_footnotes->setOutputFormat(m_outputFormat);
    }
    return *m_footnotes;
}

void CConverterBase::setOutputFormat(std::int32_t code)
{
    m_formatter.setOutputFormat(code);
    if (m_footnotes != nullptr) m_footnotes->setOutputFormat(code);
    m_outputFormatSet = true;
    m_outputFormat = code;
}

CReader* CConverterBase::openOutputReader()
{
    return m_output.finishAndGetReader();
}

void CConverterBase::closeOutputReader()
{
    m_output.reset();
}

std::int64_t CConverterBase::getPassOutputSize()
{
    return m_output.bytesWritten();
}

std::int64_t CConverterBase::getOutputSize()
{
    return m_output.bytesWritten() + m_output.bytesOfEarlierPasses();
}

std::int32_t CConverterBase::getProgress()
{
    // Before the first fill the position is -1; an input not read yet is
    // reported as 0, not as a small negative figure.
    const std::int64_t position = m_input.tell();
    const std::int64_t size = m_input.stream().getSize();
    if (position <= 0 || size <= 0) return 0;
    return static_cast<std::int32_t>(position * 1000 / size);
}

void CConverterBase::setOptions(const OptionsRecord* options)
{
    if (options == nullptr) return;
    constexpr std::size_t sizeOffset = offsetof(OptionsRecord, sizeField);
    versionedCopy(&m_options, options, sizeOffset, OptionsRecord::defaultSize);
    // A word beyond the bytes the engine's record holds counts as absent (0).
    std::uint32_t word = 0;
    const std::int32_t copied = versionedSize(options, sizeOffset, OptionsRecord::defaultSize);
    if (copied >= static_cast<std::int32_t>(optionsFlagOffset + sizeof word))
        std::memcpy(&word, reinterpret_cast<const char*>(&m_options) + optionsFlagOffset, sizeof word);
    m_optionsFlag = (word & optionsFlagBit) == 0;
}

}  // namespace FileParsers
