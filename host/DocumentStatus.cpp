#include "host/DocumentStatus.h"

const char* statusName(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::converted: return "converted";
    case DocumentStatus::noFilter: return "no filter";
    case DocumentStatus::failed: return "failed";
    case DocumentStatus::stopped: return "stopped";
    case DocumentStatus::crashed: return "crashed";
    case DocumentStatus::timedOut: return "timed out";
    case DocumentStatus::skipped: return "skipped";
    }
    return "";
}

const char* statusToken(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::noFilter: return "no_filter";
    case DocumentStatus::timedOut: return "timed_out";
    default: return statusName(status);
    }
}

bool isPartial(DocumentStatus status)
{
    return status == DocumentStatus::stopped || status == DocumentStatus::crashed ||
           status == DocumentStatus::timedOut;
}
