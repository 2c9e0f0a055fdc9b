// COM initialisation counts and value clearing, as the library relies on them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/Platform.h"

namespace {

TEST(ComInitialisation, CountsPerThread)
{
    // COM counts initialisations per thread, so a new thread gives a known start and leaves the
    // test runner's own thread alone.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // A refused change of mode does not count, so two calls of CoUninitialize balance S_OK and
        // S_FALSE. Only then may the thread pick another mode.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
    std::thread([] {
        // Another thread starts from nothing.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(PropVariantClear, FreesStringsAndEmptiesTheValue)
{
    const WCHAR text[] = {'a', 'b', 0};
    PROPVARIANT values[3];
    std::memset(values, 0, sizeof values);
    // PropVariantClear frees by type, so a BSTR must come from SysAllocString and the other
    // strings from CoTaskMemAlloc.
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocString(text);
    values[1].vt = VT_LPWSTR;
    // sizeof counts bytes and includes the terminator.
    values[1].pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
    std::memcpy(values[1].pwszVal, text, sizeof text);
    values[2].vt = VT_LPSTR;
    values[2].pszVal = static_cast<LPSTR>(CoTaskMemAlloc(3));
    std::memcpy(values[2].pszVal, "ab", 3);
    ASSERT_EQ(SysStringLen(values[0].bstrVal), 2u);
    for (PROPVARIANT& value : values) {
        EXPECT_EQ(PropVariantClear(&value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
}

}  // namespace
