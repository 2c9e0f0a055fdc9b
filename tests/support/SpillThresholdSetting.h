// Lowers the spill threshold of the output sinks built while the object
// lives, so that small documents spill.
#pragma once

#include <cstdint>

#include "io/CWriterToTemp.h"

class SpillThresholdSetting {
public:
    explicit SpillThresholdSetting(std::int64_t bytes) : m_saved(CWriterToTemp::startingSpillThreshold())
    {
        CWriterToTemp::setStartingSpillThreshold(bytes);
    }
    ~SpillThresholdSetting() { CWriterToTemp::setStartingSpillThreshold(m_saved); }

    SpillThresholdSetting(const SpillThresholdSetting&) = delete;
    SpillThresholdSetting& operator=(const SpillThresholdSetting&) = delete;

private:
    std::int64_t m_saved;
};
