/*
 * Supplies the answers a converter gives unless it overrides them: progress complete, flags and
 * seeking refused, request data and document information ignored.
 */
#include "converter/IConverter.h"

namespace FileParsers {

IConverter::~IConverter() = default;

std::int32_t IConverter::getProgress()
{
    return 1000;
}

void IConverter::setRequestData(std::int64_t) {}

bool IConverter::infoFlag40()
{
    return false;
}

bool IConverter::seek(const PositionRecord*)
{
    return false;
}

bool IConverter::infoFlag20()
{
    return false;
}

void IConverter::completeDocInfo(DocInfoRecord*) {}

}  // namespace FileParsers
