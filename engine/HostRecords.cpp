/*
 * Copies self-sized records between two sides that may disagree on the record's length, taking
 * just the leading bytes both have.
 */
#include "engine/HostRecords.h"

#include <cstring>

std::int32_t versionedSize(const void* record, std::size_t sizeOffset, std::int32_t defaultSize)
{
    std::int32_t size;
    std::memcpy(&size, static_cast<const char*>(record) + sizeOffset, sizeof size);
    return size == 0 ? defaultSize : size;
}

void versionedCopy(void* destination, const void* source, std::size_t sizeOffset, std::int32_t defaultSize)
{
    if (destination == nullptr || source == nullptr) return;
    // The copy can overwrite the size field, so it is saved first and put back last.
    std::int32_t keptSize;
    std::memcpy(&keptSize, static_cast<const char*>(destination) + sizeOffset, sizeof keptSize);
    const std::int32_t destinationSize = versionedSize(destination, sizeOffset, defaultSize);
    const std::int32_t sourceSize = versionedSize(source, sizeOffset, defaultSize);
    const std::int32_t bytes = destinationSize < sourceSize ? destinationSize : sourceSize;
    // Destination field 0 with default 1622 against a source of 1632 copies 1622 bytes; a negative
    // size copies none.
    if (bytes > 0) std::memcpy(destination, source, static_cast<std::size_t>(bytes));
    std::memcpy(static_cast<char*>(destination) + sizeOffset, &keptSize, sizeof keptSize);
}
