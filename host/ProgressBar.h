// A progress bar on a terminal line, redrawn when the shown percentage
// changes, from progress values in thousandths.
#pragma once

#include <cstdint>

#include "host/TextOutput.h"

class ProgressBar {
public:
    explicit ProgressBar(TextOutput& terminal) : m_terminal(terminal) {}

    void show(std::int32_t thousandths);
    // Clears the line again, when anything was drawn.
    void finish();

private:
    static constexpr int width = 40;

    TextOutput& m_terminal;
    int m_shown = -1;
};
