// The IFilter client that the converter uses: the chunk loop's events drive
// the conversion formatter. Named values wait as pending fields and go out
// as one field block in front of what follows them.
#pragma once

#include <cstdint>

#include "converter/CConversionFormatter.h"
#include "ifilter/CIFilterClient.h"
#include "text/DStringList.h"
#include "writers/CharFormat.h"

class CIFilterToConversionFormatter final : public CIFilterClient {
public:
    CIFilterToConversionFormatter();
    ~CIFilterToConversionFormatter();

    // Not owned; the converter sets it right after construction.
    void setFormatter(CConversionFormatter* formatter) { m_formatter = formatter; }
    CConversionFormatter* formatter() const { return m_formatter; }

    void onText(const char* text, std::int32_t length) override;
    void onProperty(const char* name, const char* value) override;
    void onEndOfChapter() override;
    void onEndOfParagraph() override;
    void onEndOfSentence() override;
    void onEndOfWord() override;
    void onBeginParse() override;
    void onEndParse() override;

    // The chunk loop, then the fields that no text or break after them
    // wrote: properties reported last, or a document with no text at all,
    // would otherwise lose them.
    bool parse();

    // The pending fields as one field block, a line break and the default
    // format again; nothing when none are pending.
    void flushPendingFields();

    const DStringList& pendingFields() const { return m_pendingFields; }
    // 12 pt "Times New Roman", in which every run of text starts.
    static const CharFormat& defaultCharFormat();

private:
    CConversionFormatter* m_formatter = nullptr;
    DStringList m_pendingFields;
};
