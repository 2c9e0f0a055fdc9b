// The DLL's version resource, read through the Windows version API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

std::wstring widen(const char* ascii)
{
    // Widens each char on its own, which is right only for ASCII.
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

std::wstring dllPath()
{
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path(exe, n);
    // Keeps the trailing separator, so the DLL is looked for beside the test executable.
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + widen(OSV_DLL_NAME);
}

std::wstring stringValue(const std::vector<char>& info, const wchar_t* name)
{
    // The block is named after its language, 0409 for US English, and its code page, 04b0 for
    // Unicode.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // A missing value gives an empty string, so the comparison in the test fails without a null
    // pointer being read.
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return L"";
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(VersionResource, NamesTheModuleAndItsVersions)
{
    const std::wstring path = dllPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block yields the fixed part. The pointer leads into info, which must outlive its
    // use.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    // Compares the upper halves only, which hold the first two parts of each version.
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);

    const std::wstring version = widen(OSV_VERSION);
    EXPECT_EQ(stringValue(info, L"FileVersion"), version);
    EXPECT_EQ(stringValue(info, L"ProductVersion"), version);
    EXPECT_EQ(stringValue(info, L"InternalName"), L"osv_ifilter64");
    EXPECT_EQ(stringValue(info, L"OriginalFilename"), L"osv_ifilter64.dll");
}

}  // namespace
