/*
 * Follows the script that a test has set, which must be in place before construction and outlive
 * the converter. The overridden calls defined here append their name and argument to one shared
 * list, so a test can check their order, and some then pass on to the base class. Output comes
 * from convert, one scripted pass per call.
 */
#include "ScriptedConverter.h"

#include <string>

ConverterScript* ScriptedConverter::script = nullptr;

ScriptedConverter::ScriptedConverter(const InputStreamRecord* input) : CConverterBase(input)
{
    setOpen(script->opens);
}

void ScriptedConverter::setOutputFormat(std::int32_t code)
{
    script->calls.push_back("setOutputFormat " + std::to_string(code));
    CConverterBase::setOutputFormat(code);
}

void ScriptedConverter::setOptions(const OptionsRecord* options)
{
    script->calls.push_back("setOptions");
    CConverterBase::setOptions(options);
}

void ScriptedConverter::setRequestValue(std::int32_t value)
{
    script->calls.push_back("setRequestValue " + std::to_string(value));
    CConverterBase::setRequestValue(value);
}

void ScriptedConverter::setRequestData(std::int64_t data)
{
    script->calls.push_back("setRequestData " + std::to_string(data));
}

void ScriptedConverter::convert()
{
    script->calls.push_back("convert");
    // Needs at least one pass in the script and no further call once the conversion is finished.
    const std::string& text = script->passes[m_pass];
    output().write(text.data(), static_cast<std::int64_t>(text.size()));
    // With two passes the first call leaves m_pass at 1; the second makes it 2, equal to the size,
    // and finishes.
    if (++m_pass == script->passes.size()) setFinished(true);
}

void ScriptedConverter::closeOutputReader()
{
    script->calls.push_back("closeOutputReader");
    CConverterBase::closeOutputReader();
}

bool ScriptedConverter::seek(const PositionRecord* position)
{
    script->calls.push_back("seek " + std::to_string(position->words[0]));
    return script->seekAnswer;
}

void ScriptedConverter::completeDocInfo(DocInfoRecord* info)
{
    script->calls.push_back("completeDocInfo " + std::to_string(info->flags));
}
