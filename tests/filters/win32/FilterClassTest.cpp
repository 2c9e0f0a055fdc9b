// The registry's filter classes under Wine, as the test prefix registers
// the chunk-script server's (tests/wine/): each extension's class and the
// apartments that may call it, found through the extension's persistent
// handler or through its ProgID; and what the library makes of each class
// on a thread its class allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/FilterClass.h"
#include "support/ScratchFolder.h"

namespace {

struct LookupCase {
    const char* label;
    const WCHAR* name;
    bool found;
    const WCHAR* filterClass;
    FilterThreading threading;
};

std::wstring classText(const CLSID& clsid)
{
    WCHAR text[40];
    StringFromGUID2(clsid, text, 40);
    return text;
}

class FilterClassLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FilterClassLookup, FindsTheClassAndItsApartments)
{
    const LookupCase& c = GetParam();
    FilterClass found{};
    found.threading = FilterThreading::any;
    EXPECT_EQ(findFilterClass((std::wstring(L"C:\\documents\\") + c.name).c_str(), found), c.found);
    if (!c.found) return;
    EXPECT_EQ(classText(found.clsid), c.filterClass);
    EXPECT_EQ(found.threading, c.threading);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterClassLookup,
    ::testing::Values(LookupCase{"Both", L"a.cks", true, L"{B743717C-268D-453D-AB7D-EB7F55D3B74E}",
                                 FilterThreading::any},
                      LookupCase{"ExtensionCase", L"a.CKSAPT", true,
                                 L"{435F28DA-3781-4C98-94C6-2755229F75B0}", FilterThreading::apartment},
                      LookupCase{"Free", L"a.cksfree", true, L"{4D3598F3-BF44-4D02-A128-0647D4134B11}",
                                 FilterThreading::any},
                      LookupCase{"NoModel", L"a.cksnone", true, L"{E1806B44-32D4-4117-9D0A-7D51FFE6613C}",
                                 FilterThreading::single},
                      LookupCase{"StreamOnly", L"a.cksstream", true,
                                 L"{E6B06EFE-DEF9-48F8-90BB-8F9068CF2D90}", FilterThreading::any},
                      LookupCase{"ThroughProgId", L"a.cksprogid", true,
                                 L"{435F28DA-3781-4C98-94C6-2755229F75B0}", FilterThreading::apartment},
                      LookupCase{"NoHandler", L"a.unknown", false, nullptr, FilterThreading::any},
                      LookupCase{"NoExtension", L"cks", false, nullptr, FilterThreading::any},
                      LookupCase{"DotInTheFolderOnly", L"x.cks\\name", false, nullptr, FilterThreading::any}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

// The first text of a filter made by createFilterOfClass, on this
// multithreaded thread or on a single-threaded one.
std::wstring firstTextOf(const std::wstring& path, DWORD apartment, HRESULT& made)
{
    std::wstring text;
    auto run = [&] {
        if (FAILED(CoInitializeEx(nullptr, apartment))) return;
        FilterClass filterClass{};
        IFilter* filter = nullptr;
        made = findFilterClass(path.c_str(), filterClass)
                   ? createFilterOfClass(filterClass, path.c_str(), &filter)
                   : REGDB_E_CLASSNOTREG;
        if (filter != nullptr) {
            ULONG flags = 0;
            STAT_CHUNK chunk;
            WCHAR units[64] = {};
            ULONG count = 63;
            if (SUCCEEDED(filter->Init(0, 0, nullptr, &flags)) && SUCCEEDED(filter->GetChunk(&chunk)) &&
                SUCCEEDED(filter->GetText(&count, units)))
                text.assign(units, count);
            filter->Release();
        }
        CoUninitialize();
    };
    std::thread thread(run);
    thread.join();
    return text;
}

struct MakeCase {
    const char* label;
    const char* extension;
    DWORD apartment;
};

class FilterClassMade : public ::testing::TestWithParam<MakeCase> {
protected:
    ScratchFolder m_folder{"filter-class"};
};

TEST_P(FilterClassMade, LoadsTheFileThroughTheInterfaceTheObjectHas)
{
    const MakeCase& c = GetParam();
    const std::string name = std::string("doc") + c.extension;
    m_folder.write(name, "chunk text none\ntext Made by class.\n");
    HRESULT made = E_FAIL;
    EXPECT_EQ(firstTextOf(m_folder.path().wstring() + L"\\" + std::wstring(name.begin(), name.end()),
                          c.apartment, made),
              L"Made by class.");
    EXPECT_EQ(made, S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterClassMade,
    ::testing::Values(MakeCase{"Both", ".cks", COINIT_MULTITHREADED},
                      MakeCase{"StreamOnly", ".cksstream", COINIT_MULTITHREADED},
                      MakeCase{"Apartment", ".cksapt", COINIT_APARTMENTTHREADED},
                      MakeCase{"ApartmentStreamOnly", ".cksaptstream", COINIT_APARTMENTTHREADED},
                      MakeCase{"NoModel", ".cksnone", COINIT_APARTMENTTHREADED}),
    [](const ::testing::TestParamInfo<MakeCase>& info) { return std::string(info.param.label); });

TEST_F(FilterClassMade, AClassWithoutAModelIsMadeOnItsOwnThreadWhileAnotherThreadIsTheMainApartment)
{
    // The first single-threaded apartment of the process is its main one;
    // this one takes no calls while the other thread makes the filter,
    // which COM would make there.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(done, nullptr);
    std::thread main([done] {
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
            WaitForSingleObject(done, INFINITE);
            CoUninitialize();
        }
    });
    Sleep(100);
    m_folder.write("doc.cksnone", "chunk text none\ntext Made by class.\n");
    HRESULT made = E_FAIL;
    std::wstring text;
    std::thread maker([&] {
        text = firstTextOf(m_folder.path().wstring() + L"\\doc.cksnone", COINIT_APARTMENTTHREADED, made);
        SetEvent(done);
    });
    // A filter made in the main apartment would wait for it for ever.
    if (WaitForSingleObject(done, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the filter was not made within a minute";
        std::_Exit(1);
    }
    maker.join();
    main.join();
    CloseHandle(done);
    EXPECT_EQ(text, L"Made by class.");
    EXPECT_EQ(made, S_OK);
}

TEST_F(FilterClassMade, AMissingFileFailsTheLoadOfEitherInterface)
{
    for (const WCHAR* name : {L"C:\\no-such-folder\\doc.cks", L"C:\\no-such-folder\\doc.cksstream"}) {
        HRESULT made = S_OK;
        EXPECT_EQ(firstTextOf(name, COINIT_MULTITHREADED, made), L"");
        EXPECT_TRUE(FAILED(made)) << std::hex << made;
    }
}

}  // namespace
