// The plug-in's debug lines as its line function receives them, on the
// thread that logs: to the document log of the calling thread when it has
// one (a library without osvDocumentOutcome tells how a document went only
// there), and to standard error when the user asked for the log.
#pragma once

#include "host/DocumentLog.h"
#include "host/TextOutput.h"

// The line function to hand the plug-in's debug log.
void takeLogLine(const char* line);
// Every line also to echo, one a line without the system's line end; null: none.
void echoLogLines(TextOutput* echo);

// The calling thread's lines go to log while the scope lives (null: to no
// document), then to the log before.
class DocumentLogScope {
public:
    explicit DocumentLogScope(DocumentLog* log);
    ~DocumentLogScope();
    DocumentLogScope(const DocumentLogScope&) = delete;
    DocumentLogScope& operator=(const DocumentLogScope&) = delete;

private:
    DocumentLog* m_previous;
};
