// A file parser object bound to one converter type, one type name and one
// type number: it converts the whole document when opened and then hands
// out the converter's output block by block.
#pragma once

#include <cstdint>

#include "converter/IConverter.h"
#include "diag/DocumentOutcome.h"
#include "diag/Logging.h"
#include "engine/HostRecords.h"
#include "io/CReader.h"
#include "isolation/DocumentBound.h"
#include "isolation/FilterIsolation.h"
#include "plugin/CFileParserBase.h"

namespace FileParsers {

// Converter: constructed from the engine's input record; TypeName and
// DocumentType go into the handle and every document-information record,
// ViewerType is what the viewer-info record advertises.
template <class Converter, const char* TypeName, std::int32_t ViewerType, std::int32_t DocumentType>
class CFileParserUsingConverter : public CFileParserBase {
public:
    static constexpr const char* typeName = TypeName;
    static constexpr std::int32_t viewerType = ViewerType;

    CFileParserUsingConverter() = default;

    ~CFileParserUsingConverter() override
    {
        if (m_ownsConverter) delete m_converter;
    }

    // Converts the whole document; isOpen() tells whether it worked.
    void open(const ViewerRequest* request)
    {
        m_isOpen = false;
        m_outcome.reset();
        DocumentOutcomeScope scope(&m_outcome);
        // The whole conversion, the filter's load included, is bounded.
        startDocumentBound(m_bound);
        DocumentBoundScope boundScope(&m_bound);
        // Without an input record and its file name there is no document.
        if (request == nullptr || request->input == nullptr || request->input->fileName == nullptr) {
            m_outcome.note(OutcomeStatus::failed, nullptr, S_OK, nullptr,
                           "No document: the request names no file");
            return;
        }
        begin(request->input, TypeName, DocumentType);
        m_outputFormat = request->outputFormat;
        m_converter = new Converter(request->input);
        m_ownsConverter = true;
        if (!m_converter->isOpen()) return;

        m_converter->setOutputFormat(m_outputFormat);
        if (request->options != nullptr) m_converter->setOptions(request->options);
        if (request->requestValue != 0) m_converter->setRequestValue(request->requestValue);
        if (request->requestData != 0) m_converter->setRequestData(request->requestData);
        m_delivered = 0;
        m_converter->convert();
        m_reader = m_converter->openOutputReader();
        // Output lost on the way (its cause is logged): better no document
        // than a cut one that looks whole.
        if (m_reader == nullptr) {
            logLine("Conversion output incomplete, returning 0 from makeViewer");
            // The sink noted the cause first; this only keeps a null handle from
            // passing for a converted document.
            m_outcome.note(OutcomeStatus::failed, nullptr, S_OK, nullptr,
                           "Conversion output incomplete, returning 0 from makeViewer");
            return;
        }
        m_isOpen = true;
    }

    bool isOpen() const { return m_isOpen; }
    // How the document went: noted while it converted.
    const DDocumentOutcome& outcome() const { return m_outcome; }

    void getDocInfo(DocInfoRecord* out) override
    {
        CFileParserBase::getDocInfo(out);
        if (m_converter == nullptr || out == nullptr) return;
        if (m_converter->infoFlag40()) out->flags |= 0x40;
        if (m_converter->infoFlag20()) out->flags |= 0x20;
        m_converter->completeDocInfo(out);
    }

    void readBlock(BlockRecord* block) override
    {
        if (!m_isOpen) return;
        block->count = 0;
        if (m_reader == nullptr || (!m_reader->hasUnreadBytes() && !m_reader->fill())) {
            if (m_reader != nullptr) {
                m_converter->closeOutputReader();
                m_reader = nullptr;
            }
            if (!m_converter->isFinished()) {
                m_converter->convert();
                m_reader = m_converter->openOutputReader();
            }
        }
        if (m_reader == nullptr) return;

        if (block->capacity >= 1) {
            const std::int32_t n = m_reader->read(block->buffer, block->capacity - 1);
            if (n < 0) return;
            block->count = n;
            block->buffer[n] = 0;
            m_delivered += n;
        }
        block->progress = progress(m_delivered, m_converter->getOutputSize(), m_converter->getProgress());
    }

    bool seek(const PositionRecord* position) override
    {
        m_delivered = 0;
        if (m_reader != nullptr) {
            m_converter->closeOutputReader();
            m_reader = nullptr;
        }
        return m_converter != nullptr && m_converter->seek(position);
    }

    // The delivered share, in thousandths, of the output size estimated from
    // the output so far (produced) and the converter's own progress.
    static std::int32_t progress(std::int64_t delivered, std::int64_t produced,
                                 std::int32_t converterProgress)
    {
        if (produced == 0 || delivered == 0) return converterProgress;
        if (converterProgress == 0) return 0;
        const std::int64_t estimate = produced * 1000 / converterProgress;
        if (estimate == 0) return 0;
        return static_cast<std::int32_t>(delivered * 1000 / estimate);
    }

private:
    std::int32_t m_outputFormat = 0;
    Converter* m_converter = nullptr;
    bool m_ownsConverter = false;
    std::int64_t m_delivered = 0;
    bool m_isOpen = false;
    CReader* m_reader = nullptr;
    DDocumentOutcome m_outcome;
    DDocumentBound m_bound;
};

}  // namespace FileParsers
