// NORVO.FIT as the engine loads it (ReadFileInfoTable: the header, the roots, every
// directory's entries as stream objects), from arbitrary bytes. A table that loads is written
// back, and that form loads and writes back to the same bytes: what the engine keeps of a
// table, it keeps whole.

#include <stdlib.h>

#include <string>

#include "fuzz_support.h"
#include "objects/memory_stream.h"
#include "snapshot/file_table.h"

namespace {

// Frees the table's roots through the module's own table.
void Release(FileInfoTable& table)
{
    SetFileInfoTableRoots(table.Roots, table.RootCount);
    EmptyFileInfoTable();
    table = FileInfoTable();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size > MemoryStream::MaxSize)
        return 0;
    MemoryStream input(std::string((const char*)data, size));
    FileInfoTable table = {};
    if (ReadFileInfoTable(input, &table) != 0) {
        if (table.Roots != nullptr || table.RootCount != 0 || input.Status == StreamOk)
            abort(); // a refused table is left empty, and the stream says why
        return 0;
    }
    MemoryStream written;
    WriteFileInfoTable(written, &table);
    Release(table);
    MemoryStream again(written.Data);
    if (written.Status != StreamOk || ReadFileInfoTable(again, &table) != 0
        || again.Position != written.Data.size())
        abort();
    MemoryStream rewritten;
    WriteFileInfoTable(rewritten, &table);
    Release(table);
    if (rewritten.Data != written.Data)
        abort();
    return 0;
}
