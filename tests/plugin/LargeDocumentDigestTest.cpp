// Large generated documents (LargeDocuments.h) through the exported entry
// point in every output code, read back in blocks of changing sizes (some
// far larger than any buffer of the reader), on both platforms. Outputs of
// megabytes are kept as SHA-256 digests of the reviewed bytes, and so are
// the progress values the blocks carry. The UTF-8 text and the chunk script
// spill into the temporary folder; the UTF-16 text stays in memory.
#include <gtest/gtest.h>

#include <string>

#include "LargeDocuments.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ScratchFolder.h"
#include "support/Sha256.h"
#include "support/SpillThresholdSetting.h"
#include "support/TemporaryFolderSetting.h"

namespace {

// Selects the generated document and also its file name: chunkScript is written as a .cks file,
// the other two as .txt.
enum class Source { plainText, utf16Text, chunkScript };

// One row of the table. output is the digest of the blocks' bytes joined together; progress is the
// digest of the blocks' progress values as decimal text, each followed by a space. The second
// therefore also depends on how the output was cut into blocks, so changing the block sizes in
// convertThroughEntry can alter it while the first stays the same.
struct DigestCase {
    const char* name;
    Source source;
    std::int32_t code;
    const char* output;
    const char* progress;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DigestCase. With it, a failing case is reported by its name and not as a dump of the struct's
// bytes.
void PrintTo(const DigestCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built once per process: generating them is not free.
const std::string& documentBytes(Source source)
{
    // The first call builds all three documents, whichever source it asks for. The sizes are lower
    // bounds in each generator's own measure: bytes here, 16-bit units for the next (307200 units,
    // so over 600 KB), chunks for the script. Another size gives another document and makes the
    // digests of its rows stale.
    static const std::string plain = plainTextDocument(3 * 1024 * 1024);
    static const std::string utf16 = utf16TextDocument(300 * 1024);
    static const std::string script = chunkScriptDocument(2500);
    // The reference is to a static string and stays valid until the process ends.
    return source == Source::plainText ? plain : source == Source::utf16Text ? utf16 : script;
}

class LargeDocumentDigest : public ::testing::TestWithParam<DigestCase> {
protected:
    // Reads m_folder, which works because m_folder is declared, and so constructed, before
    // m_temporary. Members are destroyed in reverse, so the setting goes before the folder it
    // names. Keep this order.
    LargeDocumentDigest() : m_temporary(m_folder.text() + "/") {}

    ScratchFolder m_folder{"large-digest"};
    TemporaryFolderSetting m_temporary;
    // 1 MiB. Whether a document spills depends on this value together with the sizes in
    // documentBytes, so change them together.
    SpillThresholdSetting m_spill{1024 * 1024};
    ScriptFilterInstalled m_filters;
};

// Checks the digest helper on its own. If this fails too, mismatches in the table below say
// nothing about the converter.
TEST(Sha256, GivesTheStandardDigests)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length goes into a second padding block.
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_P(LargeDocumentDigest, MatchesTheReviewedOutput)
{
    const DigestCase& c = GetParam();
    // The chunk script needs only the filter that the fixture installs, so its rows run on both
    // platforms. The two .txt sources are skipped, not failed, where no plain-text filter exists.
    if (c.source != Source::chunkScript && !hasPlainTextFilter()) GTEST_SKIP() << "no filter for .txt here";
    // Both text sources share one name; the UTF-16 one differs by the FF FE mark at its start.
    const char* const name = c.source == Source::chunkScript ? "large.cks" : "large.txt";
    const ConvertedDocument converted =
        convertThroughEntry(m_folder.write(name, documentBytes(c.source)), c.code);
    // Without a handle both strings are empty, and two digest mismatches would hide the real
    // cause.
    ASSERT_TRUE(converted.opened);
    // A digest does not show where the output differs, so the size is printed as a first hint: an
    // equal size points to changed bytes, another size to lost or added ones.
    EXPECT_EQ(sha256Hex(converted.bytes), c.output) << converted.bytes.size() << " bytes";
    // Prints only the start of the list, which can be long. substr from position 0 is valid even
    // when the text is shorter than 200 characters.
    EXPECT_EQ(sha256Hex(converted.progress), c.progress) << converted.progress.substr(0, 200);
}

const DigestCase digestCases[] = {
    {"PlainText_Code106", Source::plainText, 106,
     "6d01e302b5ca3c87da8a68c58a79618567bec481e148e0946758abc0ea667215",
     "1808651bb9c4b425b9d59144bc9188292eda39576cc88fd89e0df02eaebeec5f"},
    {"PlainText_Code107", Source::plainText, 107,
     "43602f2a317bd643499e77cff71331d6770b3f4edeb3af645c298cedc919bb4c",
     "bf2ce65046a1b07155f50fcf53cbccff51926091a75f06f93ce0f0c528da7d1d"},
    {"PlainText_Code108", Source::plainText, 108,
     "d360a5510e5e808ca91bc241a2d7f90e52fc25e8adc0227c41f6ff013dbfabda",
     "9889278df3ffff114871e1ba17d809afb84b70c3a1ed8b5abf240c4cbbf5201f"},
    {"PlainText_Code202", Source::plainText, 202,
     "049a9d6cb7f27ff8fb496206f1d81a5b28624c8f3969d6a9e1b252d18fadf724",
     "9b83a93f23c0ade4a33944e02d6a896421b6afe55c74705f761390f74d763f14"},
    {"PlainText_Code212", Source::plainText, 212,
     "310031836e967b9dc5dd10245ef9bd3cd4aace46b481136a7b41bac7a9135b1c",
     "36ba8d686d217f5fc01c8527f2bb1dde1eaa17a47c86e4bf8b8c4a8fe1d299d1"},
    {"PlainText_CodeMinus212", Source::plainText, -212,
     "310031836e967b9dc5dd10245ef9bd3cd4aace46b481136a7b41bac7a9135b1c",
     "36ba8d686d217f5fc01c8527f2bb1dde1eaa17a47c86e4bf8b8c4a8fe1d299d1"},
    {"PlainText_Code234", Source::plainText, 234,
     "a46fdfca497b55987b8afe6ec0df1521a950afc7cf955575cab028c34910751f",
     "2b56dc839893ca58e1bb79d387cc6d1d7f45dac33fff1098aeb85caf209c5d98"},
    {"PlainText_Code238", Source::plainText, 238,
     "43602f2a317bd643499e77cff71331d6770b3f4edeb3af645c298cedc919bb4c",
     "bf2ce65046a1b07155f50fcf53cbccff51926091a75f06f93ce0f0c528da7d1d"},
    {"PlainText_Code255", Source::plainText, 255,
     "43602f2a317bd643499e77cff71331d6770b3f4edeb3af645c298cedc919bb4c",
     "bf2ce65046a1b07155f50fcf53cbccff51926091a75f06f93ce0f0c528da7d1d"},
    {"PlainText_Code256", Source::plainText, 256,
     "841fcecff7d2497f13c2ba60294c7b52e125cc2c120a5be3ac28581c96240208",
     "1b25c19bf076a98d2b2b8225b48262c6c06ba9b5148b4ce62c8f06d0bb8c0bcf"},
    {"PlainText_Code999", Source::plainText, 999,
     "146ba46318cbeaec6e7bf637a8c2cc2165b95cfcff1e838ffd1761615e6a304e",
     "3b0aeb09554fb722f22207c44c4b92ad5fd5ce8ffb018874a71353b107e4a98d"},
    {"Utf16Text_Code106", Source::utf16Text, 106,
     "2fff54fa04ad659bdf81841bfbf32c7ba1e6048803b392d65c5623ea833e2865",
     "f4e2a7cb49ab0656f94062fd655dc237eac1ed80fb852b15afe49cb08b4e82c5"},
    {"Utf16Text_Code107", Source::utf16Text, 107,
     "067e48e46596c705410240717de571a093e5c95b994d8bbc6b0e25f3dc31891d",
     "256135040fb86eb441d2500f13e764cbc8b6ecaad01a369c5e20c138e0a6d339"},
    {"Utf16Text_Code108", Source::utf16Text, 108,
     "db12452b4412681dbc9d9c88360325059abec3299dbc22a7170b5b440a62da9b",
     "77500ac6e74b3274af7f7ad9f5cca41b9fc7ae315284112179c36f7c9f99f06f"},
    {"Utf16Text_Code202", Source::utf16Text, 202,
     "13ff31dbbe640dde2a7e28918a57570cd7ddcd463378ef3e7047232ca8720c7a",
     "9b07f7a39eb2285c72fb94442e7c5dce1e04329637ae002f67f6ef2828a5434d"},
    {"Utf16Text_Code212", Source::utf16Text, 212,
     "da2ae0d4e73082b9df618d8b4e1bbc4ea1e9de5ea5e709d82791d54384350e72",
     "4d21fa1a170302e8680fc23e42ef031636c8d66f9650826ef0582c602d49ed90"},
    {"Utf16Text_CodeMinus212", Source::utf16Text, -212,
     "da2ae0d4e73082b9df618d8b4e1bbc4ea1e9de5ea5e709d82791d54384350e72",
     "4d21fa1a170302e8680fc23e42ef031636c8d66f9650826ef0582c602d49ed90"},
    {"Utf16Text_Code234", Source::utf16Text, 234,
     "cc7f4e0c145486aa867ebbffe7c3219dbb1eeba4665fa8aae2617cb996eae99c",
     "b1ad7e2225e587b0a9de7e4647f3d6ba08d2e436c3c690996da3fd5e73c59e74"},
    {"Utf16Text_Code238", Source::utf16Text, 238,
     "067e48e46596c705410240717de571a093e5c95b994d8bbc6b0e25f3dc31891d",
     "256135040fb86eb441d2500f13e764cbc8b6ecaad01a369c5e20c138e0a6d339"},
    {"Utf16Text_Code255", Source::utf16Text, 255,
     "067e48e46596c705410240717de571a093e5c95b994d8bbc6b0e25f3dc31891d",
     "256135040fb86eb441d2500f13e764cbc8b6ecaad01a369c5e20c138e0a6d339"},
    {"Utf16Text_Code256", Source::utf16Text, 256,
     "8d243da8e4b2a2a58b9617aa64e7df14e0c41f4322bd7e351d964472cd1fbce1",
     "44c50e9c4aaf6c259d58b06461cb7f0e33ba4ba18aa5cc478e42a9507ef34786"},
    {"Utf16Text_Code999", Source::utf16Text, 999,
     "d2885b11df5b9452ad2c8438a9556be7f861e71bad98d41c3725f9497d345db3",
     "10b437f866ce611793a6bbd487f85dbe5cb15fd2ce3e672faac12a644e70d353"},
    {"ChunkScript_Code106", Source::chunkScript, 106,
     "96f368e790539870cef1a623984eaa04396a64387b9baaddea36c0b07dfe3b14",
     "cc5c9ae8e52db8a228c49103ab778a2cd40a2ad6f3a99f1b713bfe0c13c90269"},
    {"ChunkScript_Code107", Source::chunkScript, 107,
     "2147b4acccd2d3894d3f8a659fa130d805476552ed9264d34f07ec7f1b177a37",
     "a02f52edd9f8a5d9ca666857b7a5b072f31068d8397cbabb78ab8ff0d518faa2"},
    {"ChunkScript_Code108", Source::chunkScript, 108,
     "15da9a9bd16764233a8c49594ed5447e2f654928470930af1137a00e6b8b51c3",
     "228cf5d04d8c6e08153f351bfb359287177b316db3067ddad8a72c56889cc5ff"},
    {"ChunkScript_Code202", Source::chunkScript, 202,
     "969aa05d0fde6c018714c611d96e01343ac6a25b5af80428250161645d54513c",
     "0d67d68258e2713b13ed80273a305d89ef0e55b94d528e2cf12fcf25a559e547"},
    {"ChunkScript_Code212", Source::chunkScript, 212,
     "d009a617fe714f55c12af92cc8dca94ff9b023dcafb3d88d53b2143b72606e9a",
     "1403b77b0c32f77148f9d40733c2cc2c635f450d08b7f01b31a4f4c225109ce0"},
    {"ChunkScript_CodeMinus212", Source::chunkScript, -212,
     "7a9ba30209af4a46119c7a7a907177f145d8332cafff639060b1579e64b942e1",
     "f0e3cfda8a41817a037afdd6aa30e4e109aee196e1180afe84d8722c31b94995"},
    {"ChunkScript_Code234", Source::chunkScript, 234,
     "6fe2abe9c403733d0a63fcfc43ec341155b66e684e7a51fa085bad1bbe20152e",
     "8a8ff013362936b84f7220f52f6328ec885e3fa22e5fea228d5de9ab64195cf1"},
    {"ChunkScript_Code238", Source::chunkScript, 238,
     "2147b4acccd2d3894d3f8a659fa130d805476552ed9264d34f07ec7f1b177a37",
     "a02f52edd9f8a5d9ca666857b7a5b072f31068d8397cbabb78ab8ff0d518faa2"},
    {"ChunkScript_Code255", Source::chunkScript, 255,
     "5bdf91c7e75d2851913e0d558570865dcc735462acc11ed2761e72ae7c8b8b4f",
     "09358a5059b99e686d327a7cb641dc80a91390e0c24c1d10bb9cc3c00bda44c2"},
    {"ChunkScript_Code256", Source::chunkScript, 256,
     "36784c3c213df61e7900e3a92aa8d5d310511e7c9ab0cc1e04956e27f3a5fad0",
     "45ede441e1a360bd3cc94946df3a1b6d7edb6f50443f96a0f8ab50191f5a94fb"},
    {"ChunkScript_Code999", Source::chunkScript, 999,
     "e2d874b093d902ffd4208b38affd4d4946df91e394ee97ea0efae888863a47e5",
     "fc861ac6bf64f17d1884352d4a9930d5235c66fc01de447095f92fb10fb37ecf"},
};

// ValuesIn takes its own copy of the rows; the strings they point to are literals and outlive it.
INSTANTIATE_TEST_SUITE_P(EveryCode, LargeDocumentDigest, ::testing::ValuesIn(digestCases),
                         [](const ::testing::TestParamInfo<DigestCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique, which is why the negative code is
                             // spelled CodeMinus212.
                             return std::string(info.param.name);
                         });

}  // namespace
