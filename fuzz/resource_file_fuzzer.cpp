// The resource file reader, from arbitrary bytes: header, trailer and index checked against
// each other and the stream. What it opens keeps its promises: every key finds its own entry,
// and every entry's data can be read where the index puts them.

#include <stdlib.h>

#include <string>

#include "fuzz_support.h"
#include "objects/memory_stream.h"
#include "objects/resource_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size > MemoryStream::MaxSize)
        return 0;
    MemoryStream stream(std::string((const char*)data, size));
    ResourceFileReader reader(&stream);
    int opened = reader.Open();
    if (opened != ResourceOpened) {
        if (opened != ResourceNotThisFormat && opened != ResourceDamaged)
            abort(); // a stream in memory has no I/O errors
        return 0;
    }
    std::string bytes;
    for (int32_t i = 0; i < reader.Index.Count; i++) {
        ResourceEntry* entry = (ResourceEntry*)reader.Index.At(i);
        if (reader.Find(entry->Key()) != entry || reader.SeekTo(entry->Key()) != entry)
            abort();
        bytes.resize(entry->Size);
        if (entry->Size != 0 && !stream.Read(&bytes[0], entry->Size))
            abort();
    }
    return 0;
}
