/*
 * Turns COM result codes and Windows error numbers into readable text. A result code passes
 * through fixed answers, then the short filter table, then the long general one, and the name
 * found is followed by the code in hex. logHResult() puts that text on one log line between the
 * caller's label and an optional remark. Windows error numbers take a separate path, in which the
 * system itself supplies the message. Nothing here keeps state between calls, and the tables are
 * constant.
 */
#include "diag/ResultCodes.h"

#include "diag/Logging.h"
#include "text/DInlineString.h"
#include "text/DUtf8StringFromUiString.h"
#include "text/NumberText.h"

namespace {

// One table row. The name is a string literal, so a name returned from a lookup stays valid for
// the life of the process and is not to be freed.
struct NamedCode {
    std::uint32_t code;
    const char* name;
};

// Searched from the top: the first row with the code names it, so later rows
// that repeat a code are never returned.
constexpr NamedCode generalNames[] = {
    {0x80040600, "MAPI_E_CORRUPT_STORE"},
    {0x80040400, "MAPI_E_UNABLE_TO_COMPLETE"},
    {0x80040401, "MAPI_E_TIMEOUT"},
    {0x80040201, "MAPI_E_UNKNOWN_ENTRYID"},
    {0x80040111, "MAPI_E_LOGON_FAILED"},
    {0x80040110, "MAPI_E_VERSION"},
    {0x80040107, "MAPI_E_INVALID_ENTRYID"},
    {0x80040102, "MAPI_E_NO_SUPPORT"},
    {0x80040106, "MAPI_E_UNKNOWN_FLAGS"},
    {0x80010106, "MAPI_E_INVALID_FLAGS"},
    {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
    {0x80020003, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004, "DISP_E_PARAMNOTFOUND"},
    {0x80020005, "DISP_E_TYPEMISMATCH"},
    {0x80020006, "DISP_E_UNKNOWNNAME"},
    {0x80020007, "DISP_E_NONAMEDARGS"},
    {0x80020008, "DISP_E_BADVARTYPE"},
    {0x80020009, "DISP_E_EXCEPTION"},
    {0x8002000a, "DISP_E_OVERFLOW"},
    {0x8002000b, "DISP_E_BADINDEX"},
    {0x8002000c, "DISP_E_UNKNOWNLCID"},
    {0x8002000d, "DISP_E_ARRAYISLOCKED"},
    {0x8002000e, "DISP_E_BADPARAMCOUNT"},
    {0x8002000f, "DISP_E_PARAMNOTOPTIONAL"},
    {0x80020010, "DISP_E_BADCALLEE"},
    {0x80020011, "DISP_E_NOTACOLLECTION"},
    {0x80010106, "RPC_E_CHANGED_MODE"},
    {0x80028016, "TYPE_E_BUFFERTOOSMALL"},
    {0x80028018, "TYPE_E_INVDATAREAD"},
    {0x80028019, "TYPE_E_UNSUPFORMAT"},
    {0x8002801c, "TYPE_E_REGISTRYACCESS"},
    {0x8002801d, "TYPE_E_LIBNOTREGISTERED"},
    {0x80028027, "TYPE_E_UNDEFINEDTYPE"},
    {0x80028028, "TYPE_E_QUALIFIEDNAMEDISALLOWED"},
    {0x80028029, "TYPE_E_INVALIDSTATE"},
    {0x8002802a, "TYPE_E_WRONGTYPEKIND"},
    {0x8002802b, "TYPE_E_ELEMENTNOTFOUND"},
    {0x8002802c, "TYPE_E_AMBIGUOUSNAME"},
    {0x8002802d, "TYPE_E_NAMECONFLICT"},
    {0x8002802e, "TYPE_E_UNKNOWNLCID"},
    {0x8002802f, "TYPE_E_DLLFUNCTIONNOTFOUND"},
    {0x800288bd, "TYPE_E_BADMODULEKIND"},
    {0x800288c5, "TYPE_E_SIZETOOBIG"},
    {0x800288c6, "TYPE_E_DUPLICATEID"},
    {0x80028ca0, "TYPE_E_TYPEMISMATCH"},
    {0x80028ca1, "TYPE_E_OUTOFBOUNDS"},
    {0x80028ca2, "TYPE_E_IOERROR"},
    {0x80028ca3, "TYPE_E_CANTCREATETMPFILE"},
    {0x80029c4a, "TYPE_E_CANTLOADLIBRARY"},
    {0x80029c83, "TYPE_E_INCONSISTENTPROPFUNCS"},
    {0x80029c84, "TYPE_E_CIRCULARTYPE"},
    {0x80030001, "STG_E_INVALIDFUNCTION"},
    {0x80030002, "STG_E_FILENOTFOUND"},
    {0x80030003, "STG_E_PATHNOTFOUND"},
    {0x80030004, "STG_E_TOOMANYOPENFILES"},
    {0x80030005, "STG_E_ACCESSDENIED"},
    {0x80030006, "STG_E_INVALIDHANDLE"},
    {0x80030008, "STG_E_INSUFFICIENTMEMORY"},
    {0x80030009, "STG_E_INVALIDPOINTER"},
    {0x80030012, "STG_E_NOMOREFILES"},
    {0x80030013, "STG_E_DISKISWRITEPROTECTED"},
    {0x80030019, "STG_E_SEEKERROR"},
    {0x8003001d, "STG_E_WRITEFAULT"},
    {0x8003001e, "STG_E_READFAULT"},
    {0x80030020, "STG_E_SHAREVIOLATION"},
    {0x80030021, "STG_E_LOCKVIOLATION"},
    {0x80030050, "STG_E_FILEALREADYEXISTS"},
    {0x80030057, "STG_E_INVALIDPARAMETER"},
    {0x80030070, "STG_E_MEDIUMFULL"},
    {0x800300fa, "STG_E_ABNORMALAPIEXIT"},
    {0x800300fb, "STG_E_INVALIDHEADER"},
    {0x800300fc, "STG_E_INVALIDNAME"},
    {0x800300fd, "STG_E_UNKNOWN"},
    {0x800300fe, "STG_E_UNIMPLEMENTEDFUNCTION"},
    {0x800300ff, "STG_E_INVALIDFLAG"},
    {0x80030100, "STG_E_INUSE"},
    {0x80030101, "STG_E_NOTCURRENT"},
    {0x80030102, "STG_E_REVERTED"},
    {0x80030103, "STG_E_CANTSAVE"},
    {0x80030104, "STG_E_OLDFORMAT"},
    {0x80030105, "STG_E_OLDDLL"},
    {0x80030106, "STG_E_SHAREREQUIRED"},
    {0x80030107, "STG_E_NOTFILEBASEDSTORAGE"},
    {0x80030108, "STG_E_EXTANTMARSHALLINGS"},
    {0x80040000, "OLE_E_FIRST"},
    {0x80040000, "OLE_E_OLEVERB"},
    {0x80040001, "OLE_E_ADVF"},
    {0x80040002, "OLE_E_ENUM_NOMORE"},
    {0x80040003, "OLE_E_ADVISENOTSUPPORTED"},
    {0x80040004, "OLE_E_NOCONNECTION"},
    {0x80040005, "OLE_E_NOTRUNNING"},
    {0x80040006, "OLE_E_NOCACHE"},
    {0x80040007, "OLE_E_BLANK"},
    {0x80040008, "OLE_E_CLASSDIFF"},
    {0x80040009, "OLE_E_CANT_GETMONIKER"},
    {0x8004000a, "OLE_E_CANT_BINDTOSOURCE"},
    {0x8004000b, "OLE_E_STATIC"},
    {0x8004000c, "OLE_E_PROMPTSAVECANCELLED"},
    {0x8004000d, "OLE_E_INVALIDRECT"},
    {0x8004000e, "OLE_E_WRONGCOMPOBJ"},
    {0x8004000f, "OLE_E_INVALIDHWND"},
    {0x80040010, "OLE_E_NOT_INPLACEACTIVE"},
    {0x80040011, "OLE_E_CANTCONVERT"},
    {0x80040012, "OLE_E_NOSTORAGE"},
    {0x80040064, "DV_E_FORMATETC"},
    {0x80040065, "DV_E_DVTARGETDEVICE"},
    {0x80040066, "DV_E_STGMEDIUM"},
    {0x80040067, "DV_E_STATDATA"},
    {0x80040068, "DV_E_LINDEX"},
    {0x80040069, "DV_E_TYMED"},
    {0x8004006a, "DV_E_CLIPFORMAT"},
    {0x8004006b, "DV_E_DVASPECT"},
    {0x8004006c, "DV_E_DVTARGETDEVICE_SIZE"},
    {0x8004006d, "DV_E_NOIVIEWOBJECT"},
    {0x800400ff, "OLE_E_LAST"},
    {0x80040100, "DRAGDROP_E_FIRST"},
    {0x00040100, "DRAGDROP_S_FIRST"},
    {0x80040102, "DRAGDROP_E_INVALIDHWND"},
    {0x80040101, "DRAGDROP_E_ALREADYREGISTERED"},
    {0x80040100, "DRAGDROP_E_NOTREGISTERED"},
    {0x8004010f, "DRAGDROP_E_LAST"},
    {0x0004010f, "DRAGDROP_S_LAST"},
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040110, "CLASSFACTORY_E_FIRST"},
    {0x80040111, "CLASS_E_CLASSNOTAVAILABLE"},
    {0x8004011f, "CLASSFACTORY_E_LAST"},
    {0x80040120, "MARSHAL_E_FIRST"},
    {0x8004012f, "MARSHAL_E_LAST"},
    {0x80040130, "DATA_E_FIRST"},
    {0x8004013f, "DATA_E_LAST"},
    {0x80040140, "VIEW_E_DRAW"},
    {0x80040140, "VIEW_E_FIRST"},
    {0x8004014f, "VIEW_E_LAST"},
    {0x80040150, "REGDB_E_FIRST"},
    {0x80040150, "REGDB_E_READREGDB"},
    {0x80040151, "REGDB_E_WRITEREGDB"},
    {0x80040152, "REGDB_E_KEYMISSING"},
    {0x80040153, "REGDB_E_INVALIDVALUE"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x80040155, "REGDB_E_IIDNOTREG"},
    {0x8004015f, "REGDB_E_LAST"},
    {0x80040170, "CACHE_E_NOCACHE_UPDATED"},
    {0x80040170, "CACHE_E_FIRST"},
    {0x8004017f, "CACHE_E_LAST"},
    {0x80040180, "OLEOBJ_E_NOVERBS"},
    {0x00040180, "OLEOBJ_S_INVALIDVERB"},
    {0x80040180, "OLEOBJ_E_FIRST"},
    {0x80040181, "OLEOBJ_E_INVALIDVERB"},
    {0x8004018f, "OLEOBJ_E_LAST"},
    {0x80040190, "CLIENTSITE_E_FIRST"},
    {0x8004019f, "CLIENTSITE_E_LAST"},
    {0x800401a0, "INPLACE_E_FIRST"},
    {0x800401a0, "INPLACE_E_NOTUNDOABLE"},
    {0x800401a1, "INPLACE_E_NOTOOLSPACE"},
    {0x800401af, "INPLACE_E_LAST"},
    {0x800401b0, "ENUM_E_FIRST"},
    {0x800401bf, "ENUM_E_LAST"},
    {0x800401c0, "CONVERT10_E_FIRST"},
    {0x800401c0, "CONVERT10_E_OLESTREAM_GET"},
    {0x800401c1, "CONVERT10_E_OLESTREAM_PUT"},
    {0x800401c2, "CONVERT10_E_OLESTREAM_FMT"},
    {0x800401c3, "CONVERT10_E_OLESTREAM_BITMAP_TO_DIB"},
    {0x800401c4, "CONVERT10_E_STG_FMT"},
    {0x800401c5, "CONVERT10_E_STG_NO_STD_STREAM"},
    {0x800401c6, "CONVERT10_E_STG_DIB_TO_BITMAP"},
    {0x800401cf, "CONVERT10_E_LAST"},
    {0x800401d0, "CLIPBRD_E_FIRST"},
    {0x800401d0, "CLIPBRD_E_CANT_OPEN"},
    {0x800401d1, "CLIPBRD_E_CANT_EMPTY"},
    {0x800401d2, "CLIPBRD_E_CANT_SET"},
    {0x800401d3, "CLIPBRD_E_BAD_DATA"},
    {0x800401d4, "CLIPBRD_E_CANT_CLOSE"},
    {0x800401df, "CLIPBRD_E_LAST"},
    {0x800401e0, "MK_E_CONNECTMANUALLY"},
    {0x800401e0, "MK_E_FIRST"},
    {0x800401e1, "MK_E_EXCEEDEDDEADLINE"},
    {0x800401e2, "MK_E_NEEDGENERIC"},
    {0x800401e3, "MK_E_UNAVAILABLE"},
    {0x800401e4, "MK_E_SYNTAX"},
    {0x800401e5, "MK_E_NOOBJECT"},
    {0x800401e6, "MK_E_INVALIDEXTENSION"},
    {0x800401e7, "MK_E_INTERMEDIATEINTERFACENOTSUPPORTED"},
    {0x800401e8, "MK_E_NOTBINDABLE"},
    {0x800401e9, "MK_E_NOTBOUND"},
    {0x800401ea, "MK_E_CANTOPENFILE"},
    {0x800401eb, "MK_E_MUSTBOTHERUSER"},
    {0x800401ec, "MK_E_NOINVERSE"},
    {0x800401ed, "MK_E_NOSTORAGE"},
    {0x800401ee, "MK_E_NOPREFIX"},
    {0x800401ef, "MK_E_LAST"},
    {0x800401f0, "CO_E_FIRST"},
    {0x800401f0, "CO_E_NOTINITIALIZED"},
    {0x800401f1, "CO_E_ALREADYINITIALIZED"},
    {0x800401f2, "CO_E_CANTDETERMINECLASS"},
    {0x800401f3, "CO_E_CLASSSTRING"},
    {0x800401f4, "CO_E_IIDSTRING"},
    {0x800401f5, "CO_E_APPNOTFOUND"},
    {0x800401f6, "CO_E_APPSINGLEUSE"},
    {0x800401f7, "CO_E_ERRORINAPP"},
    {0x800401f8, "CO_E_DLLNOTFOUND"},
    {0x800401f9, "CO_E_ERRORINDLL"},
    {0x800401fa, "CO_E_WRONGOSFORAPP"},
    {0x800401fb, "CO_E_OBJNOTREG"},
    {0x800401fc, "CO_E_OBJISREG"},
    {0x800401fd, "CO_E_OBJNOTCONNECTED"},
    {0x800401fe, "CO_E_APPDIDNTREG"},
    {0x800401ff, "CO_E_LAST"},
    {0x80004005, "E_FAIL"},
    {0x80004001, "E_NOTIMPL"},
};

// Searched before generalNames, which lists none of these codes. Without its row here, 0x8004170B
// would fall through to the general lookup, be cut to 0x170B and come out as "Unknown".
constexpr NamedCode filterNames[] = {
    {0x80041702, "FILTER_E_NO_MORE_VALUES"},   {0x80041703, "FILTER_E_ACCESS"},
    {0x80041706, "FILTER_E_NO_VALUES"},        {0x80041707, "FILTER_E_EMBEDDING_UNAVAILABLE"},
    {0x80041708, "FILTER_E_LINK_UNAVAILABLE"}, {0x8004170B, "FILTER_E_PASSWORD"},
    {0x8004170C, "FILTER_E_UNKNOWNFORMAT"},
};

// An IFilter returns this code when it has no more chunks, the ordinary end of a document.
// hresultText() therefore tests for it first and writes the bare name without the number.
constexpr std::uint32_t endOfChunks = 0x80041700;
// The value of E_NOINTERFACE. Neither table lists it; resultName() answers it with a phrase
// instead of a constant's name.
constexpr std::uint32_t noInterface = 0x80004002;

// Taking the array by reference lets the compiler supply the row count, so a table needs no
// closing row. The first match wins, which makes the order of rows matter: 0x80040110 stands in
// the general table three times, and the result is "MAPI_E_VERSION", not "CLASS_E_NOAGGREGATION".
// Returns null when no row matches, and the callers rely on that to go on to the next step.
template <std::size_t Rows>
const char* find(const NamedCode (&table)[Rows], std::uint32_t code)
{
    for (const NamedCode& row : table) {
        if (row.code == code) return row.name;
    }
    return nullptr;
}

// Unlisted codes fall back to their low 16 bits.
const char* generalName(std::uint32_t value)
{
    // Runs at most twice, first with the full code and then with its low half. 0x80070005 is not
    // listed, so it becomes 0x0005, which is not listed either, and the result is "Unknown".
    for (;;) {
        if (value == 0) return "S_OK";
        if (value == 1) return "S_FALSE";
        if (const char* name = find(generalNames, value)) return name;
        // Ends the loop: once the high half is zero, masking would change nothing and the search
        // would repeat forever. As each row of the table has a nonzero high half, the second pass
        // can answer only "S_OK", "S_FALSE" or "Unknown".
        if ((value >> 16) == 0) return "Unknown";
        value &= 0xFFFF;
    }
}

const char* resultName(std::int32_t code)
{
    // The tables hold unsigned values such as 0x80004005, while the code arrives signed. The cast
    // keeps the bits, so the comparisons below match.
    const std::uint32_t value = static_cast<std::uint32_t>(code);
    // A clear top bit marks success in an HRESULT, so each non-negative code, S_FALSE included,
    // gets this name. The number that hresultText() adds still tells them apart. Only failures go
    // on to the tables.
    if (code >= 0) return "S_OK";
    if (value == noInterface) return "NO such interface supported";
    if (const char* name = find(filterNames, value)) return name;
    return generalName(value);
}

}  // namespace

void hresultText(std::int32_t code, DString& out)
{
    // The text is built by appending, so whatever the caller left in the string has to go first.
    out.clear();
    if (static_cast<std::uint32_t>(code) == endOfChunks) {
        out.append("FILTER_E_END_OF_CHUNKS");
        return;
    }
    // The name and the opening parenthesis are joined without a blank. The number is written also
    // for codes that have a name, because several codes can share one, as with "Unknown".
    out.append(resultName(code));
    out.append("(0x");
    out.appendHex(code);
    out.append(")");
}

void logHResult(std::int32_t code, const char* label, const char* extra)
{
    // logText3() makes the same test, but only after the lookup and the formatting would have been
    // done; leaving early saves that work while the log is off.
    if (!isLogEnabled()) return;
    DString256 text;
    hresultText(code, text);
    // A null remark adds nothing, not even the blank. With the label "Load", the code for
    // E_NOTIMPL and the remark "chunk", the line reads "Load returned E_NOTIMPL(0x", the hex
    // digits, then ") chunk".
    if (extra != nullptr) {
        text.appendChar(' ');
        text.append(extra);
    }
    logText3(label, "returned", text.text());
}

void appendSystemErrorText(DString& s, std::int64_t code)
{
    // Passing -1 asks for the calling thread's last error. It is read before anything else because
    // later system calls may overwrite it; for the same reason the caller should come here
    // straight after the call that failed.
    if (code == -1) code = GetLastError();
    // Zero means no error, and the string is left exactly as it was.
    if (code == 0) return;
    char* message = nullptr;
    // With the allocate flag Windows creates the buffer itself and stores its address in message,
    // hence the cast of a pointer to a pointer; 0x400 is then the minimum size. Inserts are
    // ignored because some system messages contain placeholders such as %1, and no arguments are
    // passed for them. If the number has no message, the pointer stays null.
    FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        static_cast<DWORD>(code), 0x400, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    {
        // The inner block ends the life of the converted text before LocalFree() releases the
        // buffer it was made from.
        DUtf8StringFromUiString text(message);
        // Replaces what the string held; only the number below is appended.
        s.assign(text);
    }
    // Memory from the allocate flag belongs to the caller and must go back through LocalFree(),
    // not through the program's own heap.
    if (message) LocalFree(message);
    // System messages end with a line break, which would push the number onto a line of its own.
    // Trimmed, code 5 reads "Access is denied. (5)" on an English system.
    s.trimRight();
    s.append(" (");
    s.appendInt64(code);
    s.append(")");
}
