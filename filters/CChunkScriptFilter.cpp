#include "filters/CChunkScriptFilter.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "text/Utf8Encoder.h"

namespace {

// Together with the property id below, the attribute a chunk with the text flag starts with;
// guid=, propid= or name= on its line replace parts of it.
const GUID storagePropertySet = {
    0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
constexpr PROPID contentsPropertyId = 19;

struct NamedResult {
    const char* name;
    std::uint32_t code;
};

const NamedResult namedResults[] = {
    {"S_OK", 0x0},
    {"S_FALSE", 0x1},
    {"E_FAIL", 0x80004005},
    {"E_NOTIMPL", 0x80004001},
    {"E_OUTOFMEMORY", 0x8007000E},
    {"E_INVALIDARG", 0x80070057},
    {"FILTER_E_END_OF_CHUNKS", 0x80041700},
    {"FILTER_E_NO_MORE_TEXT", 0x80041701},
    {"FILTER_E_NO_MORE_VALUES", 0x80041702},
    {"FILTER_E_ACCESS", 0x80041703},
    {"FILTER_E_NO_TEXT", 0x80041705},
    {"FILTER_E_NO_VALUES", 0x80041706},
    {"FILTER_E_EMBEDDING_UNAVAILABLE", 0x80041707},
    {"FILTER_E_LINK_UNAVAILABLE", 0x80041708},
    {"FILTER_S_LAST_TEXT", 0x00041709},
    {"FILTER_E_PASSWORD", 0x8004170B},
    {"FILTER_E_UNKNOWNFORMAT", 0x8004170C},
};

// The element types a vector of the script can have.
const char* const vectorElementTypes[] = {"I1",  "I2",   "I4",     "I8",   "UI1",   "UI2",      "UI4",
                                          "UI8", "BOOL", "LPWSTR", "BSTR", "LPSTR", "FILETIME", "VARIANT"};

struct NamedType {
    const char* name;
    VARTYPE type;
};

// The types a value line may name. A type that is missing here can still be given by number with
// VT.
const NamedType namedTypes[] = {
    {"EMPTY", VT_EMPTY}, {"I1", VT_I1},       {"I2", VT_I2},
    {"I4", VT_I4},       {"I8", VT_I8},       {"UI1", VT_UI1},
    {"UI2", VT_UI2},     {"UI4", VT_UI4},     {"UI8", VT_UI8},
    {"INT", VT_INT},     {"UINT", VT_UINT},   {"BOOL", VT_BOOL},
    {"R4", VT_R4},       {"R8", VT_R8},       {"LPWSTR", VT_LPWSTR},
    {"BSTR", VT_BSTR},   {"LPSTR", VT_LPSTR}, {"FILETIME", VT_FILETIME},
    {"BLOB", VT_BLOB},
};

// Reads a whole number in C notation: 0x1F is 31 and 010 is 8. Empty text, trailing characters and
// overflow are refused. The result spans 64 bits, so callers with a narrower target check the
// range themselves. out may be changed even when the answer is false.
bool parseNumber(const std::string& text, std::int64_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an older error
    // would otherwise look like one of this call.
    errno = 0;
    if (text[0] == '-') {
        out = std::strtoll(text.c_str(), &end, 0);
    } else {
        // Unsigned, so that the upper half of the UI8 range can be written too:
        // 18446744073709551615 is stored as -1, which has the same 64 bits.
        out = static_cast<std::int64_t>(std::strtoull(text.c_str(), &end, 0));
    }
    return errno == 0 && end != nullptr && *end == 0;
}

bool parseResult(const std::string& text, HRESULT& out)
{
    for (const NamedResult& named : namedResults) {
        if (text == named.name) {
            out = static_cast<HRESULT>(named.code);
            return true;
        }
    }
    std::int64_t value = 0;
    // The range takes in both ways of writing a 32-bit code: 0x80004005 and -2147467259 end as the
    // same HRESULT.
    if (!parseNumber(text, value) || value < INT32_MIN || value > UINT32_MAX) return false;
    out = static_cast<HRESULT>(static_cast<std::uint32_t>(value));
    return true;
}

// Reads exactly the given number of hex digits from position at. The length is checked first, so
// callers may pass a position near or past the end. More than 8 digits would not fit out.
bool hexValue(const std::string& text, std::size_t at, std::size_t digits, std::uint32_t& out)
{
    if (at + digits > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        out = out * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

void appendCodePoint(std::uint32_t code, std::u16string& out)
{
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

// UTF-8 with escapes to UTF-16 units. bytes, when given, receives the 8-bit
// form (\xHH a raw byte) for LPSTR values.
bool unescape(const std::string& text, std::u16string& units, std::string* bytes)
{
    units.clear();
    if (bytes) bytes->clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            if (i + 1 >= text.size()) return false;
            const char e = text[i + 1];
            std::uint32_t code = 0;
            std::size_t used = 2;
            switch (e) {
            case '\\': code = '\\'; break;
            case 'n': code = '\n'; break;
            case 'r': code = '\r'; break;
            case 't': code = '\t'; break;
            // Needed for name= on a chunk line, which is split at white space before it is
            // unescaped: a plain space would end the name.
            case 's': code = ' '; break;
            case '0': code = 0; break;
            case 'x':
                if (!hexValue(text, i + 2, 2, code)) return false;
                used = 4;
                break;
            case 'u':
                if (!hexValue(text, i + 2, 4, code)) return false;
                used = 6;
                break;
            case 'U':
                if (!hexValue(text, i + 2, 8, code) || code > 0x10FFFF) return false;
                used = 10;
                break;
            default: return false;
            }
            if (e == 'x' && bytes) {
                bytes->push_back(static_cast<char>(code));
                units += static_cast<char16_t>(code);
            } else {
                appendCodePoint(code, units);
                if (bytes) {
                    // The character's UTF-8 form; a lone surrogate keeps its own value.
                    char utf8[4];
                    bytes->append(utf8, encodeUtf8(code, utf8));
                }
            }
            i += used;
            continue;
        }
        // Plain UTF-8.
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // Length 0 marks a byte from 0x80 to 0xBF, which cannot begin a character. The second test
        // refuses a character cut off by the end of the line before the loop below reads its
        // bytes.
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1   ? c
                             : length == 2 ? (c & 0x1Fu)
                             : length == 3 ? (c & 0x0Fu)
                                           : (c & 0x07u);
        // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then 0x20AC.
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = (code << 6) | (t & 0x3Fu);
        }
        appendCodePoint(code, units);
        if (bytes) bytes->append(text, i, length);
        i += length;
    }
    return true;
}

bool parseGuid(const std::string& text, GUID& guid)
{
    // xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx, braces optional.
    std::string t = text;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    // Fixes the length and the dashes; the other positions are checked by hexValue as they are
    // read. On failure guid may be partly written.
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
    std::uint32_t v = 0;
    if (!hexValue(t, 0, 8, v)) return false;
    guid.Data1 = v;
    if (!hexValue(t, 9, 4, v)) return false;
    guid.Data2 = static_cast<WORD>(v);
    if (!hexValue(t, 14, 4, v)) return false;
    guid.Data3 = static_cast<WORD>(v);
    // Where the last eight bytes start in the text. The step from 21 to 24 passes the dash at 23.
    const std::size_t at[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!hexValue(t, at[i], 2, v)) return false;
        guid.Data4[i] = static_cast<BYTE>(v);
    }
    return true;
}

// yyyy-mm-ddThh:mm:ssZ as 100 ns ticks since 1601, or a plain tick count.
bool parseFileTime(const std::string& text, std::int64_t& ticks)
{
    // A date does not pass as a number, because the dash after the year stops the conversion
    // before the end of the text.
    if (parseNumber(text, ticks)) return true;
    int y, mo, d, h, mi, s;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 7 ||
        tail != 'Z')
        return false;
    // Days from civil, counted from 1970-01-01.
    const int yy = y - (mo <= 2 ? 1 : 0);
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // 134774 days lie between 1601-01-01 and 1970-01-01, so 1970-01-01T00:00:00Z gives
    // 116444736000000000 ticks.
    const std::int64_t seconds = (days + 134774) * 86400 + h * 3600 + mi * 60 + s;
    ticks = seconds * 10000000;
    return true;
}

// Makes a narrow path for std::ifstream, with backslashes turned into slashes. Expects a path
// ended by zero and does not check for null.
std::string utf8Path(LPCWSTR path)
{
    std::string out;
    for (const WCHAR* p = path; *p != 0; ++p) {
        std::uint32_t code = *p;
        // Looking at p[1] stays inside the string: at the last character it is the closing zero,
        // which is no low surrogate. The extra step past the pair keeps its second half from being
        // encoded again.
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (code == '\\') code = '/';
        char bytes[4];
        out.append(bytes, encodeUtf8(code, bytes));
    }
    return out;
}

// The enum fields of a chunk take any number a script gives, so they are
// written as numbers: a value outside an enum's range is no value of it.
template <typename Field>
void setNumber(Field& field, std::uint32_t value)
{
    static_assert(sizeof(Field) == sizeof value, "32-bit chunk fields");
    std::memcpy(&field, &value, sizeof value);
}

// The white space that separates words: that of the "C" locale.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && isSpace(text[at])) ++at;
        if (at == text.size()) return out;
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at])) ++at;
        out.emplace_back(text, start, at - start);
    }
}

// "xN" at the end of a failing line: the number of consecutive failures.
bool parseRepeat(const std::vector<std::string>& w, std::size_t at, int& repeat)
{
    // No word at this place means one failure. Anything after the xN word makes the line invalid,
    // so "E_FAIL x3" gives 3 and "E_FAIL x3 x4" is refused.
    repeat = 1;
    if (w.size() <= at) return true;
    if (w.size() > at + 1 || w[at].size() < 2 || w[at][0] != 'x') return false;
    std::int64_t n = 0;
    if (!parseNumber(w[at].substr(1), n) || n < 1 || n > 1000000) return false;
    repeat = static_cast<int>(n);
    return true;
}

}  // namespace

class ChunkScriptParser {
public:
    explicit ChunkScriptParser(CChunkScriptFilter& filter) : m_filter(filter) {}

    // S_OK, FILTER_E_UNKNOWNFORMAT, or the load result the script asks for.
    HRESULT parse(const std::string& script)
    {
        std::string keyword, rest;
        for (std::size_t next = 0; next < script.size();) {
            const std::size_t newline = script.find('\n', next);
            std::size_t end = newline == std::string::npos ? script.size() : newline;
            const std::size_t begin = next;
            next = newline == std::string::npos ? script.size() : newline + 1;
            if (end > begin && script[end - 1] == '\r') --end;
            std::size_t start = begin;
            while (start < end && (script[start] == ' ' || script[start] == '\t')) ++start;
            if (start == end || script[start] == '#') continue;
            std::size_t space = start;
            while (space < end && script[space] != ' ') ++space;
            keyword.assign(script, start, space - start);
            if (space < end) rest.assign(script, space + 1, end - space - 1);
            else rest.clear();
            if (keyword == "load-throw") throw std::runtime_error("the chunk script throws from the load");
            if (keyword == "load-result") {
                HRESULT result;
                if (!parseResult(rest, result)) return FILTER_E_UNKNOWNFORMAT;
                m_loadResult = result;
                continue;
            }
            if (!parseLine(keyword, rest)) return FILTER_E_UNKNOWNFORMAT;
        }
        // Endless chunks need one that answers GetChunk, or the call would never return.
        if (m_filter.m_endlessFrom != CChunkScriptFilter::notEndless) {
            bool answers = false;
            for (std::size_t i = m_filter.m_endlessFrom; i < m_filter.m_chunks.size(); ++i)
                answers = answers || m_filter.m_chunks[i].crash.kind == CrashKind::none;
            if (!answers) return FILTER_E_UNKNOWNFORMAT;
        }
        return m_loadResult;
    }

private:
    bool parseLine(const std::string& keyword, const std::string& rest)
    {
        // Text keeps its spaces: it is never split into words.
        if (keyword == "text" || keyword.compare(0, 5, "text/") == 0) {
            CChunkScriptFilter::Chunk* const chunk = lastChunk();
            return chunk != nullptr && parseText(*chunk, keyword, rest);
        }
        const std::vector<std::string> w = words(rest);
        if (keyword == "init-flags") {
            if (w.size() != 1) return false;
            if (w[0] == "ole") {
                m_filter.m_initFlags = IFILTER_FLAGS_OLE_PROPERTIES;
                return true;
            }
            std::int64_t n = 0;
            if (!parseNumber(w[0], n)) return false;
            m_filter.m_initFlags = static_cast<ULONG>(n);
            return true;
        }
        if (keyword == "init-result") return w.size() == 1 && parseResult(w[0], m_filter.m_initResult);
        if (keyword == "crash" || keyword == "hang" || keyword == "leak") return parseCrash(keyword, w);
        if (keyword == "chunk") return parseChunk(w);
        if (keyword == "endless") {
            if (!w.empty() || m_filter.m_endlessFrom != CChunkScriptFilter::notEndless) return false;
            m_filter.m_endlessFrom = m_filter.m_chunks.size();
            return true;
        }
        if (keyword == "chunk-error") {
            CChunkScriptFilter::Chunk chunk;
            if (w.empty() || !parseResult(w[0], chunk.error) || chunk.error >= 0) return false;
            if (!parseRepeat(w, 1, chunk.repeat)) return false;
            m_filter.m_chunks.push_back(chunk);
            return true;
        }
        CChunkScriptFilter::Chunk* chunk = lastChunk();
        if (chunk == nullptr) return false;
        if (keyword == "text-error") {
            CChunkScriptFilter::Piece piece;
            piece.failing = true;
            if (w.empty() || !parseResult(w[0], piece.result) || !parseRepeat(w, 1, piece.repeat))
                return false;
            chunk->pieces.push_back(piece);
            return true;
        }
        if (keyword == "value-error") {
            if (w.empty() || !parseResult(w[0], chunk->value.error) || chunk->value.error >= 0) return false;
            return parseRepeat(w, 1, chunk->value.errorRepeat);
        }
        if (keyword == "value-null") {
            chunk->value.present = true;
            chunk->value.nullValue = true;
            return rest.empty();
        }
        if (keyword == "value") {
            if (rest.compare(0, 7, "VECTOR ") == 0) return parseVector(chunk->value, rest.substr(7));
            return parseValue(chunk->value, rest);
        }
        if (keyword == "element" || keyword.compare(0, 8, "element/") == 0)
            return parseElement(chunk->value, keyword, rest);
        return false;
    }

    // value VECTOR <TYPE>: a vector of elements of that type, given by the
    // element lines after it.
    bool parseVector(CChunkScriptFilter::Value& value, const std::string& type)
    {
        bool allowed = false;
        for (const char* name : vectorElementTypes) allowed = allowed || type == name;
        if (!allowed) return false;
        value.present = true;
        value.vector = true;
        value.elementTypeName = type;
        value.type = VT_VARIANT;
        for (const NamedType& named : namedTypes) {
            if (type == named.name) value.type = named.type;
        }
        return true;
    }

    // element[/repeat=N] <literal>: the next element of the vector above,
    // N times; of a vector of variants: element <TYPE> [literal].
    bool parseElement(CChunkScriptFilter::Value& value, const std::string& keyword, const std::string& rest)
    {
        if (!value.vector) return false;
        std::int64_t repeat = 1;
        if (keyword.size() > 8) {
            const std::string option = keyword.substr(8);
            if (option.compare(0, 7, "repeat=") != 0 || !parseNumber(option.substr(7), repeat) ||
                repeat < 1 || repeat > (1 << 20))
                return false;
        }
        CChunkScriptFilter::Value element;
        const std::string typed =
            value.type == VT_VARIANT ? rest : value.elementTypeName + (rest.empty() ? "" : " " + rest);
        if (!parseValue(element, typed)) return false;
        value.elements.insert(value.elements.end(), static_cast<std::size_t>(repeat), element);
        return true;
    }

    // The chunk that text and value lines add to, or null when there is none or the last entry is
    // a failure or a crash. The pointer holds until the next entry is added to the list, since the
    // vector may then move its chunks.
    CChunkScriptFilter::Chunk* lastChunk()
    {
        if (m_filter.m_chunks.empty()) return nullptr;
        CChunkScriptFilter::Chunk& last = m_filter.m_chunks.back();
        if (last.error < 0 || last.crash.kind != CrashKind::none) return nullptr;
        return &last;
    }

    // crash <call> <kind>, hang <call>, leak <call> <MiB>: where the filter
    // faults, hangs or leaks on purpose.
    bool parseCrash(const std::string& keyword, const std::vector<std::string>& w)
    {
        CrashDirective crash;
        if (w.empty()) return false;
        if (keyword == "hang") {
            if (w.size() != 1) return false;
            crash.kind = CrashKind::hang;
        } else if (keyword == "leak") {
            std::int64_t mebibytes = 0;
            if (w.size() != 2 || !parseNumber(w[1], mebibytes) || mebibytes < 1 || mebibytes > 65536)
                return false;
            crash.kind = CrashKind::leak;
            crash.code = static_cast<std::uint32_t>(mebibytes);
        } else if (!parseCrashDirective(w, 1, crash)) {
            return false;
        }
        const std::string& call = w[0];
        if (call == "load") {
            m_filter.m_loadCrash = crash;
        } else if (call == "init") {
            m_filter.m_initCrash = crash;
        } else if (call == "release") {
            m_filter.m_releaseCrash = crash;
        } else if (call == "get-chunk") {
            CChunkScriptFilter::Chunk entry;
            entry.crash = crash;
            m_filter.m_chunks.push_back(entry);
        } else if (call == "get-text" || call == "get-value") {
            CChunkScriptFilter::Chunk* chunk = lastChunk();
            if (chunk == nullptr) return false;
            if (call == "get-value") {
                chunk->value.crash = crash;
            } else {
                CChunkScriptFilter::Piece piece;
                piece.crash = crash;
                chunk->pieces.push_back(piece);
            }
        } else {
            return false;
        }
        return true;
    }

    bool parseChunk(const std::vector<std::string>& w)
    {
        if (w.size() < 2) return false;
        CChunkScriptFilter::Chunk chunk;
        STAT_CHUNK& stat = chunk.stat;
        std::memset(&stat, 0, sizeof stat);
        std::int64_t n = 0;
        if (w[0] == "text") chunk.flags = CHUNK_TEXT;
        else if (w[0] == "value") chunk.flags = CHUNK_VALUE;
        else if (w[0] == "owned") chunk.flags = CHUNK_FILTER_OWNED_VALUE;
        else if (parseNumber(w[0], n)) chunk.flags = static_cast<std::uint32_t>(n);
        else return false;
        setNumber(stat.flags, chunk.flags);
        const char* const breaks[] = {"none", "eow", "eos", "eop", "eoc"};
        std::uint32_t breakType = 0;
        bool known = false;
        for (std::uint32_t i = 0; i < 5; ++i) {
            if (w[1] == breaks[i]) {
                breakType = i;
                known = true;
            }
        }
        if (!known) {
            if (!parseNumber(w[1], n)) return false;
            breakType = static_cast<std::uint32_t>(n);
        }
        setNumber(stat.breakType, breakType);
        ++m_chunkCount;
        stat.idChunk = m_chunkCount;
        stat.idChunkSource = m_chunkCount;
        if (chunk.flags & CHUNK_TEXT) {
            stat.attribute.guidPropSet = storagePropertySet;
            stat.attribute.psProperty.ulKind = PRSPEC_PROPID;
            stat.attribute.psProperty.propid = contentsPropertyId;
        }
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            if (eq == std::string::npos) return false;
            const std::string key = w[i].substr(0, eq);
            const std::string value = w[i].substr(eq + 1);
            std::int64_t n = 0;
            if (key == "guid") {
                if (!parseGuid(value, stat.attribute.guidPropSet)) return false;
            } else if (key == "name") {
                if (!unescape(value, chunk.name, nullptr)) return false;
                stat.attribute.psProperty.ulKind = PRSPEC_LPWSTR;
            } else if (!parseNumber(value, n)) {
                return false;
            } else if (key == "id") {
                stat.idChunk = static_cast<ULONG>(n);
            } else if (key == "propid") {
                stat.attribute.psProperty.ulKind = PRSPEC_PROPID;
                stat.attribute.psProperty.propid = static_cast<PROPID>(n);
            } else if (key == "locale") {
                stat.locale = static_cast<LCID>(n);
            } else if (key == "source") {
                stat.idChunkSource = static_cast<ULONG>(n);
            } else if (key == "start") {
                stat.cwcStartSource = static_cast<ULONG>(n);
            } else if (key == "length") {
                stat.cwcLenSource = static_cast<ULONG>(n);
            } else {
                return false;
            }
        }
        m_filter.m_chunks.push_back(chunk);
        return true;
    }

    bool parseText(CChunkScriptFilter::Chunk& chunk, const std::string& keyword, const std::string& rest)
    {
        CChunkScriptFilter::Piece piece;
        std::int64_t repeat = 1;
        if (keyword.size() > 5) {
            std::istringstream options(keyword.substr(5));
            std::string option;
            while (std::getline(options, option, ',')) {
                const std::size_t eq = option.find('=');
                if (eq == std::string::npos) return false;
                const std::string key = option.substr(0, eq);
                const std::string value = option.substr(eq + 1);
                std::int64_t n = 0;
                if (key == "result") {
                    if (!parseResult(value, piece.result) || piece.result < 0) return false;
                } else if (key == "repeat" && parseNumber(value, n) && n >= 1 && n <= 100000000) {
                    repeat = n;
                } else if (key == "claim" && parseNumber(value, n) && n >= 1) {
                    piece.claimed = static_cast<ULONG>(n);
                } else if (key == "pieces" && value == "endless") {
                    piece.times = CChunkScriptFilter::Piece::endless;
                } else if (key == "pieces" && parseNumber(value, n) && n >= 1 && n <= 100000000) {
                    piece.times = static_cast<int>(n);
                } else {
                    return false;
                }
            }
        }
        std::u16string once;
        if (!unescape(rest, once, nullptr)) return false;
        for (std::int64_t i = 0; i < repeat; ++i) piece.units += once;
        chunk.pieces.push_back(piece);
        return true;
    }

    bool parseValue(CChunkScriptFilter::Value& value, const std::string& rest)
    {
        const std::size_t space = rest.find(' ');
        const std::string type = rest.substr(0, space);
        const std::string literal = space == std::string::npos ? "" : rest.substr(space + 1);
        value.present = true;
        if (type == "VT") {
            std::int64_t n = 0;
            // Gives the type alone: the number is the VARTYPE and no content can follow it. For a
            // type that GetValue's switch does not handle, the rest of the PROPVARIANT stays zero.
            if (!parseNumber(literal, n) || n < 0 || n > 0xFFFF) return false;
            value.type = static_cast<VARTYPE>(n);
            return true;
        }
        bool known = false;
        for (const NamedType& named : namedTypes) {
            if (type == named.name) {
                value.type = named.type;
                known = true;
            }
        }
        if (!known) return false;
        switch (value.type) {
        case VT_EMPTY: return literal.empty();
        case VT_LPWSTR:
        case VT_BSTR:
        case VT_LPSTR:
            if (literal == "@null") {
                value.nullPointer = true;
                return true;
            }
            // The 8-bit form is built for LPSTR alone; the other two string types use the UTF-16
            // units.
            return unescape(literal, value.wide, value.type == VT_LPSTR ? &value.bytes : nullptr);
        case VT_BOOL:
            // VARIANT_TRUE is -1, not 1. A number is taken as well, so a script can also give a
            // BOOL that is neither of the two regular values.
            if (literal == "true") value.number = VARIANT_TRUE;
            else if (literal == "false") value.number = VARIANT_FALSE;
            else return parseNumber(literal, value.number);
            return true;
        case VT_R4:
        case VT_R8: {
            char* end = nullptr;
            value.real = std::strtod(literal.c_str(), &end);
            return !literal.empty() && end && *end == 0;
        }
        case VT_FILETIME: return parseFileTime(literal, value.number);
        case VT_BLOB:
            // The literal is a size below 1 MiB, not content: GetValue fills the blob with zeros.
            return parseNumber(literal, value.number) && value.number >= 0 && value.number < (1 << 20);
        default: return parseNumber(literal, value.number);
        }
    }

    CChunkScriptFilter& m_filter;
    HRESULT m_loadResult = S_OK;
    ULONG m_chunkCount = 0;
};

HRESULT CChunkScriptFilter::create(LPCWSTR path, IFilter** filter)
{
    *filter = nullptr;
    CChunkScriptFilter* made = nullptr;
    HRESULT result = STG_E_FILENOTFOUND;
    {
        std::ifstream in(utf8Path(path), std::ios::binary);
        if (in) {
            std::string script;
            char block[8192];
            while (in.read(block, sizeof block) || in.gcount() > 0)
                script.append(block, static_cast<std::size_t>(in.gcount()));
            result = parseScript(script, made);
        }
    }
    return finishLoad(result, made, filter);
}

HRESULT CChunkScriptFilter::createFromText(const std::string& script, IFilter** filter)
{
    *filter = nullptr;
    CChunkScriptFilter* made = nullptr;
    const HRESULT result = parseScript(script, made);
    return finishLoad(result, made, filter);
}

// Sets made only when the script was read and its load result is no failure; otherwise made stays
// null and the new filter is released here.
HRESULT CChunkScriptFilter::parseScript(const std::string& script, CChunkScriptFilter*& made)
{
    made = nullptr;
    CChunkScriptFilter* created = new (std::nothrow) CChunkScriptFilter;
    if (created == nullptr) return E_OUTOFMEMORY;
    HRESULT result;
    try {
        result = ChunkScriptParser(*created).parse(script);
    } catch (...) {
        // The base class's Release is named outright, because the filter's own would count the
        // call and set off a crash scripted for release.
        created->CFilterObject::Release();
        throw;
    }
    // Success codes other than S_OK pass this test, so "load-result S_FALSE" yields a usable
    // filter together with S_FALSE.
    if (FAILED(result)) {
        created->CFilterObject::Release();
        return result;
    }
    made = created;
    return result;
}

HRESULT CChunkScriptFilter::finishLoad(HRESULT result, CChunkScriptFilter* made, IFilter** filter)
{
    if (made == nullptr) return result;
    const CrashDirective crash = made->m_loadCrash;
    if (crash.kind != CrashKind::none && crash.kind != CrashKind::handled && crash.kind != CrashKind::leak) {
        // Called from here, with the script read and the filter gone, the
        // crash leaves nothing behind that nobody could free.
        made->CFilterObject::Release();
        crashAsScripted(crash);
        return E_FAIL;
    }
    crashAsScripted(crash);
    *filter = made;
    return result;
}

// Keeps the caller's flags for later inspection and ignores the requested attributes. The scripted
// flags are written even when the scripted result is a failure. The position in the chunk list is
// left alone, so a second Init does not start over.
HRESULT CChunkScriptFilter::Init(ULONG grfFlags, ULONG, const FULLPROPSPEC*, ULONG* pFlags)
{
    crashAsScripted(m_initCrash);
    m_initFlagsSeen = grfFlags;
    if (pFlags != nullptr) *pFlags = m_initFlags;
    return m_initResult;
}

HRESULT CChunkScriptFilter::GetChunk(STAT_CHUNK* pStat)
{
    ++m_getChunkCalls;
    if (pStat == nullptr) return E_INVALIDARG;
    m_current = nullptr;
    for (;;) {
        // The endless part starts over once its last entry has answered.
        if (m_next == m_chunks.size() && m_endlessFrom != notEndless) m_next = m_endlessFrom;
        if (m_next >= m_chunks.size()) break;
        Chunk& entry = m_chunks[m_next];
        if (entry.crash.kind != CrashKind::none) {
            ++m_next;
            crashAsScripted(entry.crash);
            continue;
        }
        if (entry.error < 0) {
            if (m_answered < entry.repeat) {
                ++m_answered;
                return entry.error;
            }
            ++m_next;
            m_answered = 0;
            continue;
        }
        ++m_next;
        m_answered = 0;
        m_current = &entry;
        m_piece = 0;
        m_offset = 0;
        m_pieceAnswered = 0;
        m_valueAnswered = 0;
        m_valueCrashed = false;
        *pStat = entry.stat;
        if (entry.stat.attribute.psProperty.ulKind == PRSPEC_LPWSTR) {
            // Points into the script, valid while the filter lives.
            pStat->attribute.psProperty.lpwstr = reinterpret_cast<LPOLESTR>(&entry.name[0]);
        }
        return S_OK;
    }
    return FILTER_E_END_OF_CHUNKS;
}

HRESULT CChunkScriptFilter::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    ++m_getTextCalls;
    if (pcwcBuffer == nullptr || awcBuffer == nullptr) return E_INVALIDARG;
    const ULONG room = *pcwcBuffer;
    *pcwcBuffer = 0;
    if (m_current == nullptr || !(m_current->flags & CHUNK_TEXT)) return FILTER_E_NO_TEXT;
    while (m_piece < m_current->pieces.size()) {
        const Piece& piece = m_current->pieces[m_piece];
        if (piece.crash.kind != CrashKind::none) {
            ++m_piece;
            crashAsScripted(piece.crash);
            continue;
        }
        if (piece.failing) {
            if (m_pieceAnswered < piece.repeat) {
                ++m_pieceAnswered;
                return piece.result;
            }
            ++m_piece;
            m_pieceAnswered = 0;
            continue;
        }
        const std::size_t left = piece.units.size() - m_offset;
        const std::size_t count = left < room ? left : room;
        std::memcpy(awcBuffer, piece.units.data() + m_offset, count * sizeof(WCHAR));
        m_offset += count;
        if (m_offset >= piece.units.size()) {
            m_offset = 0;
            // Handed out again, unless that was its last time.
            if (piece.times != Piece::endless && ++m_pieceAnswered >= piece.times) {
                ++m_piece;
                m_pieceAnswered = 0;
            }
        }
        *pcwcBuffer = piece.claimed != 0 ? piece.claimed : static_cast<ULONG>(count);
        return piece.result;
    }
    return FILTER_E_NO_MORE_TEXT;
}

namespace {

// A value that is no vector, as GetValue hands it out.
void fillScalar(const CChunkScriptFilter::Value& value, PROPVARIANT& out)
{
    std::memset(&out, 0, sizeof out);
    out.vt = value.type;
    switch (value.type) {
    case VT_I1: out.cVal = static_cast<char>(value.number); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value.number); break;
    case VT_I2:
    case VT_BOOL: out.iVal = static_cast<short>(value.number); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value.number); break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: out.ulVal = static_cast<ULONG>(value.number); break;
    case VT_I8:
    case VT_UI8: out.hVal.QuadPart = value.number; break;
    case VT_R4: out.fltVal = static_cast<float>(value.real); break;
    case VT_R8: out.dblVal = value.real; break;
    case VT_FILETIME:
        out.filetime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value.number));
        out.filetime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value.number) >> 32);
        break;
    case VT_LPWSTR:
        if (!value.nullPointer) {
            const std::size_t bytes = (value.wide.size() + 1) * sizeof(WCHAR);
            out.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
            if (out.pwszVal) std::memcpy(out.pwszVal, value.wide.c_str(), bytes);
        }
        break;
    case VT_BSTR:
        if (!value.nullPointer) {
            out.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.wide.data()),
                                            static_cast<UINT>(value.wide.size()));
        }
        break;
    case VT_LPSTR:
        if (!value.nullPointer) {
            out.pszVal = static_cast<LPSTR>(CoTaskMemAlloc(value.bytes.size() + 1));
            if (out.pszVal) std::memcpy(out.pszVal, value.bytes.c_str(), value.bytes.size() + 1);
        }
        break;
    case VT_BLOB:
        out.blob.cbSize = static_cast<ULONG>(value.number);
        out.blob.pBlobData = static_cast<BYTE*>(CoTaskMemAlloc(static_cast<std::size_t>(value.number)));
        if (out.blob.pBlobData) std::memset(out.blob.pBlobData, 0, static_cast<std::size_t>(value.number));
        break;
    default: break;
    }
}

// The elements in COM task memory, each made from its value's scalar form.
template <typename Counted, typename Take>
void fillElements(Counted& vector, const std::vector<CChunkScriptFilter::Value>& elements, Take take)
{
    using Element = typename std::remove_pointer<decltype(vector.pElems)>::type;
    vector.cElems = 0;
    vector.pElems = nullptr;
    if (elements.empty()) return;
    vector.pElems = static_cast<Element*>(CoTaskMemAlloc(sizeof(Element) * elements.size()));
    if (vector.pElems == nullptr) return;
    vector.cElems = static_cast<ULONG>(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        PROPVARIANT scalar;
        fillScalar(elements[i], scalar);
        vector.pElems[i] = take(scalar);
    }
}

void fillVector(const CChunkScriptFilter::Value& value, PROPVARIANT& out)
{
    std::memset(&out, 0, sizeof out);
    out.vt = static_cast<VARTYPE>(VT_VECTOR | value.type);
    const std::vector<CChunkScriptFilter::Value>& e = value.elements;
    switch (value.type) {
    case VT_I1: fillElements(out.cac, e, [](const PROPVARIANT& v) { return v.cVal; }); break;
    case VT_UI1: fillElements(out.caub, e, [](const PROPVARIANT& v) { return v.bVal; }); break;
    case VT_I2: fillElements(out.cai, e, [](const PROPVARIANT& v) { return v.iVal; }); break;
    case VT_BOOL: fillElements(out.cabool, e, [](const PROPVARIANT& v) { return v.boolVal; }); break;
    case VT_UI2: fillElements(out.caui, e, [](const PROPVARIANT& v) { return v.uiVal; }); break;
    case VT_I4: fillElements(out.cal, e, [](const PROPVARIANT& v) { return v.lVal; }); break;
    case VT_UI4: fillElements(out.caul, e, [](const PROPVARIANT& v) { return v.ulVal; }); break;
    case VT_I8: fillElements(out.cah, e, [](const PROPVARIANT& v) { return v.hVal; }); break;
    case VT_UI8: fillElements(out.cauh, e, [](const PROPVARIANT& v) { return v.uhVal; }); break;
    case VT_FILETIME: fillElements(out.cafiletime, e, [](const PROPVARIANT& v) { return v.filetime; }); break;
    case VT_BSTR: fillElements(out.cabstr, e, [](const PROPVARIANT& v) { return v.bstrVal; }); break;
    case VT_LPWSTR: fillElements(out.calpwstr, e, [](const PROPVARIANT& v) { return v.pwszVal; }); break;
    case VT_LPSTR: fillElements(out.calpstr, e, [](const PROPVARIANT& v) { return v.pszVal; }); break;
    default: fillElements(out.capropvar, e, [](const PROPVARIANT& v) { return v; }); break;
    }
}

}  // namespace

HRESULT CChunkScriptFilter::GetValue(PROPVARIANT** ppPropValue)
{
    ++m_getValueCalls;
    if (ppPropValue == nullptr) return E_INVALIDARG;
    *ppPropValue = nullptr;
    if (m_current == nullptr || !(m_current->flags & CHUNK_VALUE)) return FILTER_E_NO_VALUES;
    const Value& value = m_current->value;
    if (!m_valueCrashed) {
        m_valueCrashed = true;
        crashAsScripted(value.crash);
    }
    if (value.error < 0 && m_valueAnswered < value.errorRepeat) {
        ++m_valueAnswered;
        return value.error;
    }
    if (!value.present || m_valueAnswered == value.errorRepeat + 1) return FILTER_E_NO_MORE_VALUES;
    m_valueAnswered = value.errorRepeat + 1;
    if (value.nullValue) return S_OK;
    PROPVARIANT* out = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    if (out == nullptr) return E_OUTOFMEMORY;
    if (value.vector) {
        fillVector(value, *out);
    } else {
        fillScalar(value, *out);
    }
    *ppPropValue = out;
    return S_OK;
}

ULONG CChunkScriptFilter::Release()
{
    // The count goes up before the crash, so only the first call crashes and a repeated Release
    // gets through to the base class.
    if (m_releaseCalls++ == 0) crashAsScripted(m_releaseCrash);
    return CFilterObject::Release();
}

HRESULT CChunkScriptFilter::BindRegion(FILTERREGION, REFIID, void** ppunk)
{
    if (ppunk != nullptr) *ppunk = nullptr;
    return E_NOTIMPL;
}
