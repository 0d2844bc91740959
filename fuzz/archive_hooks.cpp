// The fuzz targets' archive reader hooks (archive_hooks.h).

#include "archive_hooks.h"

#include "objects/memory_stream.h"

// Finds the named file entry, reads its stored header, then writes the file into memory; a failed
// step or a cancel gives false, though bytes may already have been overwritten by then.
bool ReadLikeExtract(InstallArchive& archive, const char* name, std::string* bytes)
{
    ArchiveEntry* entry = archive.FindFile(name, EntryKindFile);
    if (entry == nullptr || entry->Size < StoredFileHeaderSize)
        return false;
    uint8_t header[StoredFileHeaderSize];
    if (archive.ReadData(entry, header, sizeof header) == nullptr)
        return false;
    MemoryStream file;
    // 64u << 20 is 67,108,864 bytes.
    file.SizeLimit = 64u << 20;
    bool read = archive.WriteFileTo(entry, file) != nullptr;
    if (bytes != nullptr)
        *bytes = file.Data;
    return read && !archive.Cancelled();
}
