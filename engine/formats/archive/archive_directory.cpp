// Reading and writing the archive's directory records.

#include "archive_directory.h"

#include <string.h>

#include "objects/stream.h"
#include "support/strings.h"

BlockList::BlockList(int32_t limit, int32_t delta) : Collection(limit, delta) {}

BlockList::BlockList(Stream& stream)
{
    uint32_t count = 0;
    stream.Read(&count, sizeof(count));
    stream.Read(&OriginalSize, sizeof(OriginalSize));
    if (stream.Status != StreamOk)
        return;
    // Each size takes four bytes: a count the stream cannot hold is a damaged directory,
    // not a reason to allocate gigabytes.
    if (count > (uint32_t)MaxCollectionSize) {
        stream.Error(StreamReadError, StreamInfoBadData);
        return;
    }
    if (!stream.CanHold(count, sizeof(uint32_t)))
        return;
    SetLimit((int32_t)count);
    for (uint32_t i = 0; i < count && stream.Status == StreamOk; i++) {
        uint32_t blockSize = 0;
        stream.Read(&blockSize, sizeof(blockSize));
        AddBlock(blockSize);
    }
}

BlockList::~BlockList()
{
    DeleteAll();
}

void BlockList::FreeItem(void*) {}

void BlockList::AddBlock(uint32_t size)
{
    AtInsert(Count, (void*)(uintptr_t)size);
}

void BlockList::Store(Stream& stream) const
{
    uint32_t count = (uint32_t)Count;
    stream.Write(&count, sizeof(count));
    stream.Write(&OriginalSize, sizeof(OriginalSize));
    for (int32_t i = 0; i < Count; i++) {
        uint32_t size = (uint32_t)(uintptr_t)Items[i];
        stream.Write(&size, sizeof(size));
    }
}

ArchiveEntry::ArchiveEntry(Stream& stream)
{
    uint8_t hasBlocks = 0;
    stream.Read(&Disk, sizeof(Disk));
    stream.Read(&hasBlocks, sizeof(hasBlocks));
    if (hasBlocks != 0 && stream.Status == StreamOk)
        Blocks = new BlockList(stream);
    stream.Read(&Kind, sizeof(Kind));
    stream.Read(&Flags, sizeof(Flags));
    stream.Read(&Offset, sizeof(Offset));
    stream.Read(&Size, sizeof(Size));
    uint8_t nameLength = 0;
    stream.Read(&nameLength, sizeof(nameLength));
    char name[MaxEntryName + 1];
    stream.Read(name, nameLength);
    name[nameLength] = 0;
    if (stream.Status == StreamOk)
        Name = StrDuplicate(name);
}

ArchiveEntry::~ArchiveEntry()
{
    delete Blocks;
    StrRelease(Name);
}

bool ArchiveEntry::Store(Stream& stream) const
{
    size_t nameLength = Name != nullptr ? StrLength(Name) : 0;
    if (nameLength > MaxEntryName) {
        stream.Error(StreamWriteError, StreamInfoTooLong);
        return false;
    }
    uint8_t hasBlocks = Blocks != nullptr ? 1 : 0;
    stream.Write(&Disk, sizeof(Disk));
    stream.Write(&hasBlocks, sizeof(hasBlocks));
    if (Blocks != nullptr)
        Blocks->Store(stream);
    stream.Write(&Kind, sizeof(Kind));
    stream.Write(&Flags, sizeof(Flags));
    stream.Write(&Offset, sizeof(Offset));
    stream.Write(&Size, sizeof(Size));
    uint8_t length = (uint8_t)nameLength;
    stream.Write(&length, sizeof(length));
    stream.Write(Name != nullptr ? Name : "", length);
    return stream.Status == StreamOk;
}

ArchiveDirectory::ArchiveDirectory(int32_t limit, int32_t delta) : Collection(limit, delta) {}

ArchiveDirectory::ArchiveDirectory(Stream& stream)
{
    Load(stream); // with this class's GetItem: see collection.h
}

ArchiveDirectory::~ArchiveDirectory()
{
    FreeAll();
}

void ArchiveDirectory::FreeItem(void* item)
{
    delete (ArchiveEntry*)item;
}

void* ArchiveDirectory::GetItem(Stream& stream)
{
    ArchiveEntry* entry = new ArchiveEntry(stream);
    if (stream.Status != StreamOk) {
        delete entry;
        return nullptr;
    }
    return entry;
}

void ArchiveDirectory::PutItem(Stream& stream, void* item) const
{
    ((ArchiveEntry*)item)->Store(stream);
}

ArchiveEntry* ArchiveDirectory::Find(const char* name, uint16_t kind)
{
    for (int32_t i = 0; i < Count; i++) {
        ArchiveEntry* entry = Entry(i);
        if (entry != nullptr && entry->Kind == kind && entry->Name != nullptr
            && StrCompare(entry->Name, name) == 0)
            return entry;
    }
    return nullptr;
}
