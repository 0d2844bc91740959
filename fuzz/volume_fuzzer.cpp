// An archive volume as the setup engine reads it, from arbitrary bytes: the header and its
// volume information, the "EndR" trailer, the directory at IndexPos, and for every file entry
// its stored-file header and the blocks its block list names, each decoded. Under the
// sanitizers a read or write outside any buffer is reported; a fatal run-time error (which
// damaged input must never reach) aborts, so libFuzzer keeps the input. A directory that
// loads cleanly must store back to bytes that load into the same entries.

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "archive/archive_directory.h"
#include "archive/block_codec.h"
#include "objects/memory_stream.h"
#include "objects/resource_format.h"
#include "support/runtime.h"

namespace {

[[noreturn]] void AbortOnRunTimeError(int, void*)
{
    abort();
}

// Header and trailer as the engine checks them before it trusts IndexPos.
bool ReadFraming(MemoryStream& volume, VolumeInfo* info, uint32_t* indexPos)
{
    ResourceHeader header;
    ResourceTrailer trailer;
    int32_t size = volume.GetSize();
    if (size < 24 || !volume.Read(&header, sizeof(header))
        || memcmp(header.Magic, ResourceMagic, sizeof(header.Magic)) != 0
        || header.Version != VolumeFormatVersion)
        return false;
    ReadVolumeInfo((const uint8_t*)&header + VolumeInfoOffset, info);
    if (info->LastVolume == 0 || !volume.Seek(size - VolumeTrailerSize)
        || !volume.Read(&trailer, sizeof(trailer))
        || memcmp(trailer.Magic, ResourceTrailerMagic, sizeof(trailer.Magic)) != 0
        || (int32_t)trailer.TotalSize != size)
        return false;
    *indexPos = header.IndexPos;
    return true;
}

// The stored bytes of one entry: its header, then the blocks back to back, each read into a
// buffer of exactly its size and decoded into one of exactly MaxBlockOutput bytes.
void ReadEntry(MemoryStream& volume, ArchiveEntry& entry, uint8_t* output)
{
    if (entry.Kind != EntryKindFile || entry.Offset > (uint32_t)INT32_MAX
        || !volume.Seek((int32_t)entry.Offset))
        return;
    uint8_t bytes[StoredFileHeaderSize];
    if (!volume.Read(bytes, sizeof(bytes)))
        return;
    StoredFileHeader header;
    ReadStoredFileHeader(bytes, &header);
    if (!entry.IsCompressed() || entry.Blocks == nullptr)
        return;
    for (int32_t i = 0; i < entry.Blocks->Count; i++) {
        uint32_t size = entry.Blocks->BlockSize(i);
        if (size == 0 || size > MaxBlockSize)
            return; // the reader refuses these before reading them
        std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
        if (!volume.Read(block.get(), size))
            return;
        if (DecodeBlock(block.get(), size, output) == BlockDamaged)
            return; // the file's extraction fails here
    }
}

// The entries' stored bytes, one after another. (The collection's stored capacity is not
// compared: the kit lowers a capacity the rest of a stream could never fill.)
std::string StoredEntries(ArchiveDirectory& directory)
{
    MemoryStream out;
    for (int32_t i = 0; i < directory.Count; i++) {
        if (!directory.Entry(i)->Store(out))
            abort(); // every entry that loaded has a name its length byte can hold
    }
    return out.Data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool hooked = false;
    if (!hooked) {
        SetRunTimeErrorHook(AbortOnRunTimeError);
        hooked = true;
    }
    if (size > (size_t)INT32_MAX)
        return 0;
    MemoryStream volume(std::string((const char*)data, size));
    VolumeInfo info;
    uint32_t indexPos = 0;
    if (!ReadFraming(volume, &info, &indexPos) || indexPos > (uint32_t)INT32_MAX
        || !volume.Seek((int32_t)indexPos))
        return 0;

    ArchiveDirectory directory(volume);
    bool loaded = volume.Status == StreamOk;
    volume.Reset();

    std::unique_ptr<uint8_t[]> output(new uint8_t[MaxBlockOutput]);
    for (int32_t i = 0; i < directory.Count; i++) {
        ArchiveEntry* entry = directory.Entry(i);
        if (entry != nullptr) {
            ReadEntry(volume, *entry, output.get());
            volume.Reset();
            if (entry->Name != nullptr && directory.Find(entry->Name, entry->Kind) == nullptr)
                abort();
        }
    }

    if (loaded) {
        MemoryStream stored;
        directory.Store(stored);
        MemoryStream again(stored.Data);
        ArchiveDirectory reloaded(again);
        if (stored.Status != StreamOk || again.Status != StreamOk
            || again.Position != stored.Data.size() || reloaded.Count != directory.Count
            || StoredEntries(reloaded) != StoredEntries(directory))
            abort();
    }
    return 0;
}
