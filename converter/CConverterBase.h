// Everything of a converter that does not depend on where the document comes
// from: the formatters, the output that collects the text across passes, the
// engine's options, and a reader over the engine's input for progress.
#pragma once

#include <cstdint>
#include <memory>

#include "converter/CConversionFormatter.h"
#include "converter/CFootnoteFormatter.h"
#include "converter/IConverter.h"
#include "engine/HostRecords.h"
#include "io/CInputStreamBuffer.h"
#include "io/CWriterToTemp.h"

namespace FileParsers {

class CConverterBase : public IConverter {
public:
    static constexpr std::int64_t inputBufferSize = 2048;
    // The options word that holds the flag, and the bit that clears it.
    static constexpr std::size_t optionsFlagOffset = 6468;
    static constexpr std::uint32_t optionsFlagBit = 0x2;
    // The input record's flag that leaves out the document prologue and epilogue.
    static constexpr std::uint32_t noPrologueFlag = 0x800;

    explicit CConverterBase(const InputStreamRecord* input);
    ~CConverterBase() override;

    void attachInput(const InputStreamRecord* record) override;
    void setOutputFormat(std::int32_t code) override;
    bool isOpen() override { return m_open; }
    CReader* openOutputReader() override;
    void closeOutputReader() override;
    std::int64_t getPassOutputSize() override;
    std::int64_t getOutputSize() override;
    std::int32_t getProgress() override;
    bool isFinished() override { return m_finished; }
    void setOptions(const OptionsRecord* options) override;
    void setRequestValue(std::int32_t value) override { m_requestValue = value; }

    const OptionsRecord& options() const { return m_options; }
    bool optionsFlag() const { return m_optionsFlag; }
    std::int32_t requestValue() const { return m_requestValue; }
    CConversionFormatter& formatter() { return m_formatter; }
    // Made at the first call: a document without footnotes needs none.
    CFootnoteFormatter& footnotes();
    CWriterToTemp& output() { return m_output; }
    CInputStreamBuffer& input() { return m_input; }

protected:
    void setOpen(bool open) { m_open = open; }
    void setFinished(bool finished) { m_finished = finished; }

private:
    void takePrologueFlag();

    bool m_open = false;
    bool m_finished = false;
    OptionsRecord m_options;
    CInputStreamBuffer m_input;
    CConversionFormatter m_formatter;
    std::unique_ptr<CFootnoteFormatter> m_footnotes;
    CWriterToTemp m_output;
    std::int32_t m_requestValue = 0;
    bool m_optionsFlag = true;
    // The output format the footnote formatter takes when it is made.
    bool m_outputFormatSet = false;
    std::int32_t m_outputFormat = 0;
};

}  // namespace FileParsers
