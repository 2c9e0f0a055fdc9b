// The converter whose source is the IFilter registered for the document. It
// opens the filter when constructed, so that the caller knows at once whether
// the document can be handled, and converts it in one pass.
#pragma once

#include "converter/CConverterBase.h"
#include "engine/HostRecords.h"
#include "ifilter/CIFilterToConversionFormatter.h"
#include "text/DString.h"

namespace FileParsers {

class CFilterConverter : public CConverterBase {
public:
    // Whether the filter opened is isOpen(); only allocation failure throws.
    explicit CFilterConverter(const InputStreamRecord* input);
    ~CFilterConverter() override;

    void convert() override;
    // The single pass reads no input; once it has run, the whole document
    // is converted (1000).
    std::int32_t getProgress() override;

    CIFilterToConversionFormatter& client() { return m_client; }
    const InputStreamRecord& inputRecord() const { return m_input; }
    // The file the filter opened: the temporary copy when the record names one.
    const DString& path() const { return m_path; }
    bool comInitialised() const { return m_comInitialised; }

private:
    CIFilterToConversionFormatter m_client;
    InputStreamRecord m_input;
    DString m_path;
    bool m_comInitialised = false;
};

}  // namespace FileParsers
