/*
 * Lays out a document information record as labelled lines of text, one property to a line, with
 * fixed-size fields read within their bounds.
 */
#include "host/DocInfoText.h"

#include <cstdio>
#include <cstring>

#include "text/DString.h"

namespace {

// A fixed-size text field, which need not hold its NUL.
std::string fieldText(const char* field, std::size_t size)
{
    // The search stops at the field's size, so a field filled to its last byte comes out whole and
    // nothing beyond it is read.
    const void* end = std::memchr(field, 0, size);
    return std::string(field, end != nullptr ? static_cast<const char*>(end) - field : size);
}

std::string timeText(const FileDateTime& time)
{
    DString text(32);
    time.appendTo(text);
    return text.text();
}

}  // namespace

std::string describeDocInfo(const DocInfoRecord& info)
{
    char flags[16];
    // The cast makes the value fit %X; "0x" and eight digits with the NUL take 11 of the 16 bytes.
    std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(info.flags));
    return "file name:   " + fieldText(info.fileName, sizeof info.fileName) + "\n" +
           "second name: " + fieldText(info.secondName, sizeof info.secondName) + "\n" +
           "size:        " + std::to_string(info.size64) + " (32-bit: " + std::to_string(info.size32) +
           ")\n" + "first time:  " + timeText(info.firstTime) + "\n" +
           "second time: " + timeText(info.secondTime) + "\n" +
           "type:        " + std::to_string(info.typeNumber) + " " +
           fieldText(info.typeName, sizeof info.typeName) + "\n" + "flags:       " + flags + "\n" +
           "record size: " + std::to_string(info.sizeField) + "\n";
}
