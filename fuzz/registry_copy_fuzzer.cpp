// The registry snapshot's stored form (the .REG section of CHMSYSST.DAT) as RegKeyList
// loads it, from arbitrary bytes: keys with their subkeys and values, each value's size
// checked against the stream. A list that loads cleanly stores back to bytes that load into
// a list storing the same bytes again (a name loads up to a zero byte in it), and its clone
// stores the same bytes too.

#include <stdlib.h>

#include <string>

#include "fuzz_support.h"
#include "objects/memory_stream.h"
#include "snapshot/registry_copy.h"

namespace {

void Count(RegKeyCopy* key, RegValueCopy* value, void* argument)
{
    *(uint64_t*)argument += key != nullptr ? 1 : value != nullptr ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size > MemoryStream::MaxSize)
        return 0;
    MemoryStream input(std::string((const char*)data, size));
    RegKeyList keys;
    keys.Read(input);
    if (input.Status != StreamOk)
        return 0;

    MemoryStream stored;
    keys.Store(stored);
    MemoryStream again(stored.Data);
    RegKeyList reloaded;
    reloaded.Read(again);
    MemoryStream restored;
    reloaded.Store(restored);
    if (stored.Status != StreamOk || again.Status != StreamOk
        || again.Position != stored.Data.size() || restored.Data != stored.Data)
        abort();
    uint64_t items = 0;
    RegKeyList clones;
    for (ListNode* node = keys.Next; node != &keys; node = node->Next) {
        RegKeyCopy* key = static_cast<RegKeyCopy*>(node);
        key->ForEach(Count, SnapshotTypeMask, &items);
        key->StoredSize();
        clones.Add(key->Clone());
    }
    MemoryStream cloned;
    clones.Store(cloned);
    if (cloned.Data != stored.Data)
        abort();
    return 0;
}
