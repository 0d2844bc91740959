// CHMSYSST.DAT as a reader of the state store takes it, from arbitrary bytes: the resource
// file, then its .REG section loaded as the registry copy's key list and its .FILES section
// as the file information table, each from exactly its own bytes.

#include <stdlib.h>

#include <string>

#include "fuzz_support.h"
#include "objects/memory_stream.h"
#include "objects/resource_file_reader.h"
#include "snapshot/file_table.h"
#include "snapshot/registry_copy.h"

namespace {

bool Section(ResourceFileReader& reader, const char* key, std::string* bytes)
{
    ResourceEntry* entry = reader.SeekTo(key);
    if (entry == nullptr)
        return false;
    bytes->resize(entry->Size);
    if (entry->Size != 0 && !reader.Input->Read(&(*bytes)[0], entry->Size))
        abort(); // the reader put the entry inside the file
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size > MemoryStream::MaxSize)
        return 0;
    MemoryStream store(std::string((const char*)data, size));
    ResourceFileReader reader(&store);
    if (reader.Open() != ResourceOpened)
        return 0;
    std::string bytes;
    if (Section(reader, ".REG", &bytes)) {
        MemoryStream section(bytes);
        RegKeyList keys;
        keys.Read(section);
    }
    if (Section(reader, ".FILES", &bytes)) {
        MemoryStream section(bytes);
        FileInfoTable table = {};
        if (ReadFileInfoTable(section, &table) == 0) {
            SetFileInfoTableRoots(table.Roots, table.RootCount);
            EmptyFileInfoTable();
        }
    }
    return 0;
}
