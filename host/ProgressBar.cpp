/*
 * Redraws one terminal line in place after a carriage return, and only when the clamped whole
 * percentage differs from the last one drawn.
 */
#include "host/ProgressBar.h"

#include <string>

void ProgressBar::show(std::int32_t thousandths)
{
    const int percent = thousandths < 0 ? 0 : thousandths > 1000 ? 100 : thousandths / 10;
    if (percent == m_shown) return;
    m_shown = percent;
    const int filled = percent * width / 100;
    // 505 thousandths gives 50 percent, so 20 of the 40 cells are filled.
    std::string line = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
    const std::string number = std::to_string(percent);
    line += std::string(3 - number.size(), ' ') + number + "%";
    m_terminal.write(line);
}

void ProgressBar::finish()
{
    if (m_shown < 0) return;
    m_terminal.write("\r" + std::string(width + 7, ' ') + "\r");
    m_shown = -1;
}
