// A converter whose passes, progress and answers a test sets beforehand,
// recording how the file parser object calls it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/CConverterBase.h"

struct ConverterScript {
    bool opens = true;
    // The output of each pass; the last one finishes the conversion.
    std::vector<std::string> passes = {"text"};
    std::int32_t progress = 0;
    bool flag40 = false;
    bool flag20 = false;
    bool seekAnswer = false;
    // "setOutputFormat 212", "convert", "seek 5" ... in call order.
    std::vector<std::string> calls;
};

class ScriptedConverter : public FileParsers::CConverterBase {
public:
    // The script the next converters follow; the test owns it.
    static ConverterScript* script;

    explicit ScriptedConverter(const InputStreamRecord* input);

    void setOutputFormat(std::int32_t code) override;
    void setOptions(const OptionsRecord* options) override;
    void setRequestValue(std::int32_t value) override;
    void setRequestData(std::int64_t data) override;
    void convert() override;
    void closeOutputReader() override;
    std::int32_t getProgress() override { return script->progress; }
    bool infoFlag40() override { return script->flag40; }
    bool infoFlag20() override { return script->flag20; }
    bool seek(const PositionRecord* position) override;
    void completeDocInfo(DocInfoRecord* info) override;

private:
    std::size_t m_pass = 0;
};
