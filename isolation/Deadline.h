// A deadline on GetTickCount64, the system's cheapest clock (ms), asked
// before every call into a filter. Even that clock costs more than a quick
// call's own overhead (Linux: some 10 ns), so it is read at every ask only
// while the calls take a tick or more; while the asks since the last read
// fit in a tick, at every 2nd, 4th ... 16th ask. A filter whose calls turn
// slow at once is thus seen past its deadline 16 calls late at worst.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

class DDeadline {
public:
    static constexpr ULONGLONG none = ~ULONGLONG(0);
    static constexpr std::int32_t mostAsksPerRead = 16;

    // at: a GetTickCount64 value, or none.
    void set(ULONGLONG at);
    // Now, unless there is none or it is earlier: the next ask reads the clock.
    void bringForward();
    // Whether it has passed. Inline: it runs before every call.
    bool passed() { return --m_asksUntilRead <= 0 && readClock(); }

    ULONGLONG at() const { return m_at; }

private:
    bool readClock();

    ULONGLONG m_at = none;
    ULONGLONG m_lastRead = 0;
    std::int32_t m_asksUntilRead = 0;
    std::int32_t m_asksPerRead = 1;
};
