/*
 * Decodes fuzz bytes into property sets, one property per round, each filed under the set its
 * first byte names. Bytes are consumed strictly in order, so moving a read changes what saved
 * inputs mean.
 */
#include "FuzzedStorage.h"

namespace {

// What the provider can build: numbers in the value's bytes, two string
// types, and a real (which has no text).
const VARTYPE types[] = {VT_LPWSTR, VT_BSTR,  VT_I2, VT_I4,  VT_UI4, VT_I8,  VT_UI8,  VT_BOOL, VT_FILETIME,
                         VT_R8,     VT_EMPTY, VT_I1, VT_UI1, VT_UI2, VT_INT, VT_UINT, VT_ERROR};
const HRESULT nameResults[] = {S_OK, S_FALSE, E_FAIL, S_OK};

std::u16string fuzzedText(FuzzInput& input, std::size_t most)
{
    // The modulus admits most itself: with most 8, a byte of 20 gives 20 % 9 = 2 units, taking
    // four more bytes. Unpaired surrogates and NULs can occur.
    std::u16string text;
    const std::size_t length = input.byte() % (most + 1);
    for (std::size_t i = 0; i < length; ++i) text += input.number<char16_t>();
    return text;
}

}  // namespace

const FMTID otherSet = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TestStorage fuzzedStorage(FuzzInput& input)
{
    const FMTID* const formats[] = {&summarySet, &documentSummarySet, &userDefinedSet, &otherSet};
    TestStorage storage;
    const int count = input.byte() % 9;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t where = input.byte();
        const FMTID& format = *formats[where & 3];
        // Looked up afresh each round, since push_back may move the sets.
        TestPropertySet* set = nullptr;
        for (TestPropertySet& existing : storage.sets) {
            if (existing.formatId == format) set = &existing;
        }
        // Bits 4 and 8 count only in the byte that first names a set; later properties join it
        // unchanged.
        if (set == nullptr) {
            storage.sets.push_back(
                TestPropertySet{format, {}, !(where & 4), where & 8 ? STG_E_ACCESSDENIED : S_OK});
            set = &storage.sets.back();
        }
        TestProperty property;
        property.id = where & 16 ? input.number<PROPID>() : input.byte() % 24;
        const std::uint8_t choices = input.byte();
        property.nameResult = nameResults[choices & 3];
        property.readResult = choices & 4 ? STG_E_ACCESSDENIED : S_OK;
        property.type = input.choose(types);
        property.storedName = fuzzedText(input, 8);
        property.dictionaryName = fuzzedText(input, 8);
        // Read whatever the type, so a changed type byte doesn't shift the bytes after it.
        property.text = fuzzedText(input, 16);
        property.number = input.number<std::int64_t>();
        set->properties.push_back(property);
    }
    return storage;
}
