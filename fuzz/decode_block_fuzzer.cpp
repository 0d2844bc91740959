// DecodeBlock on arbitrary bytes, under AddressSanitizer: a read past the block or a write
// past the MaxBlockOutput-byte output is reported. The result must be what the plain
// reference decoder makes of the same block.

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "formats/codec/block_codec.h"
#include "tests/formats/codec/reference_decoder.h"

static void Check(const uint8_t* block, size_t size)
{
    // Heap buffers of exactly the sizes promised, so the sanitizer sees one byte past them.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(copy.get(), block, size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[MaxBlockOutput]);
    int result = DecodeBlock(copy.get(), size, out.get());
    std::vector<uint8_t> expected;
    if (result != reference::DecodeBlock(block, size, &expected))
        abort();
    if (result > 0 && memcmp(out.get(), expected.data(), expected.size()) != 0)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    // The same bytes behind a method byte 0, so that few inputs are spent on stored blocks.
    std::vector<uint8_t> compressed(size + 1, 0);
    if (size != 0)
        memcpy(compressed.data() + 1, data, size);
    Check(compressed.data(), compressed.size());
    return 0;
}
