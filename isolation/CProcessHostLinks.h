// Filter hosts as processes of the system (DHostProcess), on the steady
// clock: what every pool uses but a test's.
#pragma once

#include "isolation/IHostLink.h"

class CProcessHostLinks final : public IHostLinks {
public:
    IHostLink* makeLink() override;
    std::uint64_t nowMs() override;

    // The one the process's pools share.
    static CProcessHostLinks& instance();
};
