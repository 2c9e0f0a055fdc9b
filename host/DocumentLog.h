// What the plug-in's debug log told about one document: whether its filter
// crashed or timed out, and why the plug-in declined it. Only for a library
// without osvDocumentOutcome: log lines carry the document's own text and
// names, so a document can forge them.
#pragma once

#include <string>

#include "host/DocumentStatus.h"

class DocumentLog {
public:
    // One line as the log's line function hands it over, with the thread
    // prefix, the indentation and the line end that the log adds.
    void take(const char* line);

    // The status of the document, given whether makeViewer gave a handle:
    // a timeout or a crash whatever the handle, then converted, then why
    // the plug-in declined it.
    DocumentStatus status(bool opened) const;
    // The line behind that status (without prefix, indentation and line
    // end); empty for a converted document or a refusal the log did not
    // explain.
    const std::string& explanation(bool opened) const;

private:
    std::string m_crash;
    std::string m_timeout;
    std::string m_refusal;
    bool m_refusalIsNoFilter = false;
};
