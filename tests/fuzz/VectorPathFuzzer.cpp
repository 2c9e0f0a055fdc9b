// One vector path of the text kernels (built once for each path, the path
// in OSV_FUZZ_VECTOR_PATH) against the reference kernels, and the
// converters and string operations built on them under that path against
// the same under the reference (tests/support/KernelDifferences.h): every
// start and length of the text, exactly sized blocks, every room of the
// converters. Where the processor lacks the path, the target checks nothing
// and says so once.
//
// Input: one byte of choices, then the payload (at most 512 bytes of it).
//   byte 0: bit 0 set: the payload as it is, as UTF-8 and as little-endian
//           UTF-16 units; clear: each of its first 128 bytes picks a piece
//           of both texts (kernelUtf8, kernelUtf16)
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "ReferenceText.h"
#include "support/KernelDifferences.h"

namespace {

constexpr VectorPath path = VectorPath::OSV_FUZZ_VECTOR_PATH;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool present = processorHas(path);
    if (!present) {
        static const int said =
            std::fprintf(stderr, "fuzz target: the processor has no %s\n", vectorPathName(path));
        (void)said;
        return 0;
    }
    FuzzInput input(data, size);
    const std::uint8_t choices = input.byte();
    const std::string payload = input.bytes(512);
    std::string utf8 = payload;
    std::u16string utf16 = reference::unitsOf(payload);
    if ((choices & 1) == 0) {
        // Pieces are up to 32 bytes long: the first 128 choices only.
        const std::uint8_t* pieces = reinterpret_cast<const std::uint8_t*>(payload.data());
        const std::size_t count = payload.size() < 128 ? payload.size() : 128;
        utf8 = kernelUtf8(pieces, count);
        utf16 = kernelUtf16(pieces, count);
    }
    const std::string found = kernelDifferences(path, utf8, utf16);
    if (!found.empty()) fuzzFailure(found);
    return 0;
}
