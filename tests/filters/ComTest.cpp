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

// Vectors go with their elements (the sanitizer builds report a leak), a
// vector of variants with what each variant holds; an empty vector may have
// no elements at all.
TEST(PropVariantClear, FreesVectorsWithTheirElements)
{
    const WCHAR text[] = {'a', 'b', 0};
    PROPVARIANT values[5];
    std::memset(values, 0, sizeof values);
    values[0].vt = VT_VECTOR | VT_LPWSTR;
    values[0].calpwstr.cElems = 2;
    values[0].calpwstr.pElems = static_cast<LPWSTR*>(CoTaskMemAlloc(2 * sizeof(LPWSTR)));
    for (int i = 0; i < 2; ++i) {
        values[0].calpwstr.pElems[i] = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
        std::memcpy(values[0].calpwstr.pElems[i], text, sizeof text);
    }
    values[1].vt = VT_VECTOR | VT_BSTR;
    values[1].cabstr.cElems = 1;
    values[1].cabstr.pElems = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
    values[1].cabstr.pElems[0] = SysAllocString(text);
    values[2].vt = VT_VECTOR | VT_I4;
    values[2].cal.cElems = 3;
    values[2].cal.pElems =
        static_cast<decltype(values[2].cal.pElems)>(CoTaskMemAlloc(3 * sizeof *values[2].cal.pElems));
    values[3].vt = VT_VECTOR | VT_VARIANT;
    values[3].capropvar.cElems = 2;
    values[3].capropvar.pElems = static_cast<PROPVARIANT*>(CoTaskMemAlloc(2 * sizeof(PROPVARIANT)));
    std::memset(values[3].capropvar.pElems, 0, 2 * sizeof(PROPVARIANT));
    values[3].capropvar.pElems[0].vt = VT_LPSTR;
    values[3].capropvar.pElems[0].pszVal = static_cast<LPSTR>(CoTaskMemAlloc(3));
    std::memcpy(values[3].capropvar.pElems[0].pszVal, "ab", 3);
    values[3].capropvar.pElems[1].vt = VT_UI8;
    values[4].vt = VT_VECTOR | VT_LPSTR;
    for (PROPVARIANT& value : values) {
        EXPECT_EQ(PropVariantClear(&value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
}

}  // namespace
