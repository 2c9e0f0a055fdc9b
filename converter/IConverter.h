// What the file parser object knows of a converter: one document turned into
// text of one output format, readable in one or more passes.
#pragma once

#include <cstdint>

#include "engine/HostRecords.h"
#include "io/CReader.h"

struct PositionRecord;

namespace FileParsers {

class IConverter {
public:
    IConverter() = default;
    IConverter(const IConverter&) = delete;
    IConverter& operator=(const IConverter&) = delete;

    // Slot order is part of the interface: keep it.
    virtual ~IConverter();
    virtual void attachInput(const InputStreamRecord* record) = 0;
    virtual void setOutputFormat(std::int32_t code) = 0;
    virtual bool isOpen() = 0;
    // The reader stays owned by the converter.
    virtual CReader* openOutputReader() = 0;
    virtual void closeOutputReader() = 0;
    virtual std::int64_t getPassOutputSize() = 0;
    // All passes so far, the current one included.
    virtual std::int64_t getOutputSize() = 0;
    virtual void convert() = 0;
    // Thousandths of the input converted.
    virtual std::int32_t getProgress();
    virtual bool isFinished() = 0;
    virtual void setOptions(const OptionsRecord* options) = 0;
    virtual void setRequestData(std::int64_t data);
    virtual void setRequestValue(std::int32_t value) = 0;
    virtual bool infoFlag40();
    // Repositioning is not supported unless a converter says otherwise.
    virtual bool seek(const PositionRecord* position);
    virtual bool infoFlag20();
    virtual void completeDocInfo(DocInfoRecord* info);
};

}  // namespace FileParsers
