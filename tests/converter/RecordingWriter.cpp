#include "RecordingWriter.h"

#include <cstdio>
#include <cstring>

namespace {

std::string text(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}

std::string bytes(const char* s, std::int64_t length)
{
    if (s == nullptr) return "(null)";
    return length < 0 ? std::string(s) : std::string(s, static_cast<std::size_t>(length));
}

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

}  // namespace

std::string RecordingWriter::joined() const
{
    std::string out;
    for (const std::string& call : m_calls) {
        if (!out.empty()) out += " | ";
        out += call;
    }
    return out;
}

int RecordingWriter::countOf(const std::string& call) const
{
    int n = 0;
    for (const std::string& c : m_calls) n += c == call;
    return n;
}

std::string RecordingWriter::unitName(WCHAR c)
{
    if (c > 0x20 && c < 0x7F && c != '\'') return std::string("'") + static_cast<char>(c) + "'";
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

std::string RecordingWriter::wideText(const WCHAR* units, std::int64_t length)
{
    if (units == nullptr) return "(null)";
    if (length < 0) {
        length = 0;
        while (units[length] != 0) ++length;
    }
    std::string out;
    for (std::int64_t i = 0; i < length; ++i) {
        const WCHAR c = units[i];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "{" + unitName(c) + "}";
        }
    }
    return out;
}

void RecordingWriter::beginSection(const char* name, const char* type)
{
    log("beginSection " + text(name) + "|" + text(type));
}

void RecordingWriter::endSection(const char* name, const char* type)
{
    log("endSection " + text(name) + "|" + text(type));
}

void RecordingWriter::writeMarker(const char* label, const char* t)
{
    log("writeMarker " + text(label) + "|" + text(t));
}

void RecordingWriter::beginTable(const TableFormat* t)
{
    log("beginTable border=" + number(t->border) + " padding=" + number(t->cellPadding) +
        " spacing=" + number(t->cellSpacing) + " back=" + number(t->backRed) + "," + number(t->backGreen) +
        "," + number(t->backBlue) + "/" + number(t->hasBackground) + " borderColor=" + number(t->borderRed) +
        "," + number(t->borderGreen) + "," + number(t->borderBlue) + "/" + number(t->hasBorderColor) +
        " width=" + number(t->widthPercent) + " margins=" + number(t->marginTop) + "," +
        number(t->marginBottom));
}

void RecordingWriter::beginCell(const CellFormat* c)
{
    const std::int32_t* f = &c->ownerField0;
    std::string call = "beginCell";
    for (int i = 0; i < 12; ++i) call += " " + number(f[i]);
    log(call);
}

void RecordingWriter::beginCharFormat(CharFormat* f)
{
    const void* nul = std::memchr(f->fontName, 0, sizeof f->fontName);
    const std::size_t nameLength =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - f->fontName) : sizeof f->fontName;
    log("beginCharFormat size=" + number(f->fontSize) + " font=" + std::string(f->fontName, nameLength) +
        " b=" + number(f->bold) + " i=" + number(f->italic) + " u=" + number(f->underline) +
        " hidden=" + number(f->hidden) + " rgb=" + number(f->red) + "," + number(f->green) + "," +
        number(f->blue) + "/" + number(f->hasColor) + " first=" + number(f->ownerFlag));
}

void RecordingWriter::beginLink(const char* target)
{
    log("beginLink " + text(target));
}

void RecordingWriter::beginAnchor(const char* name)
{
    log("beginAnchor " + text(name));
}

void RecordingWriter::footnoteReference(std::int32_t n, const char* t)
{
    log("footnoteReference " + number(n) + "|" + text(t));
}

void RecordingWriter::footnoteMark(std::int32_t n, const char* t)
{
    log("footnoteMark " + number(n) + "|" + text(t));
}

void RecordingWriter::writeChars(const char* b, std::int64_t length)
{
    log("writeChars " + bytes(b, length));
}

void RecordingWriter::writeWideChars(const WCHAR* units, std::int64_t length)
{
    log("writeWideChars " + wideText(units, length));
}

void RecordingWriter::writeSurrogatePair(WCHAR high, WCHAR low)
{
    log("pair " + unitName(high) + " " + unitName(low));
}

void RecordingWriter::writeChar(WCHAR c)
{
    log(unitName(c));
}

void RecordingWriter::writeText(const char* b, std::int64_t length)
{
    log("writeText " + bytes(b, length));
}

void RecordingWriter::beginField(const WCHAR* name, bool withComment)
{
    log("beginField " + wideText(name, -1) + (withComment ? " +comment" : ""));
}

void RecordingWriter::writeBytes(const char* b, std::int64_t length)
{
    log("writeBytes " + bytes(b, length));
}

void RecordingWriter::writeMarkup(const char* b, std::int64_t length, bool whole)
{
    log("writeMarkup " + bytes(b, length) + (whole ? " +whole" : ""));
}

void RecordingWriter::writeHtmlRaw(const char* t)
{
    log("writeHtmlRaw " + text(t));
}

void RecordingWriter::writeHtmlHead(const char* head, const char* more)
{
    log("writeHtmlHead " + text(head) + "|" + text(more));
}

void RecordingWriter::writeRtfRaw(const char* t)
{
    log("writeRtfRaw " + text(t));
}

void RecordingWriter::setPreformatted(bool preformatted)
{
    log(std::string("setPreformatted ") + (preformatted ? "1" : "0"));
}
