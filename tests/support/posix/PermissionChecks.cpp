#include "support/posix/PermissionChecks.h"

#include <sys/capability.h>

namespace {

const cap_value_t overrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

}  // namespace

PermissionChecks::PermissionChecks()
{
    cap_t current = cap_get_proc();
    if (current == nullptr) return;
    m_saved = cap_dup(current);
    m_on = cap_set_flag(current, CAP_EFFECTIVE, 2, overrides, CAP_CLEAR) == 0 && cap_set_proc(current) == 0;
    cap_free(current);
}

PermissionChecks::~PermissionChecks()
{
    if (m_saved == nullptr) return;
    cap_set_proc(static_cast<cap_t>(m_saved));
    cap_free(m_saved);
}
