// The archive's directory: one ArchiveEntry per stored item, in extraction order, held in the
// directory volume at its IndexPos.
//
// Stored form (little-endian, no type ids):
//   Count, Limit, Delta              count encoding (stream.h), as any collection
//   Count entries:
//     u8  Disk                       volume in which the entry's data begin
//     u8  HasBlocks                  nonzero when a block list follows
//     [u32 n, u32 OriginalSize, n x u32 block size]   only when HasBlocks
//     u16 Kind                       EntryKindFile, EntryKindTitle, others ignored
//     u16 Flags                      EntryMayContinue | compression | destination
//     u32 Offset                     position of the data in volume Disk
//     u32 Size                       stored bytes: header + file bytes or blocks
//     u8  NameLength, then the name without terminator
#pragma once

#include <stdint.h>

#include "archive_format.h"
#include "objects/collection.h"

class Stream;

// The sizes of a compressed file's blocks (plain numbers, not objects) and its size after
// decompression.
class BlockList : public Collection {
public:
    uint32_t OriginalSize = 0;

    BlockList(int32_t limit, int32_t delta);
    // A block count the rest of the stream cannot hold is damage: StreamReadError with
    // StreamInfoBadData, and the list stays empty.
    explicit BlockList(Stream& stream);
    ~BlockList() override;

    void FreeItem(void* item) override; // items are numbers: nothing to free

    uint32_t BlockSize(int32_t index) { return (uint32_t)(uintptr_t)At(index); }
    void AddBlock(uint32_t size);
    void Store(Stream& stream) const;
};

class ArchiveEntry : public Object {
public:
    uint8_t Disk = 0;
    BlockList* Blocks = nullptr; // owned; null for a file stored as it is
    uint16_t Kind = 0;
    uint16_t Flags = 0;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    char* Name = nullptr;        // owned (StrDuplicate); null for an empty name

    ArchiveEntry() = default;
    explicit ArchiveEntry(Stream& stream);
    ~ArchiveEntry() override;

    // False, with StreamWriteError, for a name longer than its length byte allows.
    bool Store(Stream& stream) const;

    uint16_t Destination() const { return Flags & EntryDestinationMask; }
    bool IsCompressed() const { return (Flags & EntryCompressedMask) != 0; }
    // The stored bytes after the stored-file header: the file bytes or the blocks (0 when
    // Size is smaller than the header).
    uint32_t StoredFileBytes() const
    {
        return Size > StoredFileHeaderSize ? Size - StoredFileHeaderSize : 0;
    }
    // The file's size once extracted: its block list's OriginalSize, or its stored bytes.
    uint32_t ExtractedSize() const
    {
        return Blocks != nullptr ? Blocks->OriginalSize : StoredFileBytes();
    }
};

enum { MaxEntryName = 255 };

// The directory: owns its entries.
class ArchiveDirectory : public Collection {
public:
    ArchiveDirectory(int32_t limit, int32_t delta);
    explicit ArchiveDirectory(Stream& stream);
    ~ArchiveDirectory() override;

    void FreeItem(void* item) override;
    void* GetItem(Stream& stream) override;
    void PutItem(Stream& stream, void* item) const override;

    ArchiveEntry* Entry(int32_t index) { return (ArchiveEntry*)At(index); }
    // The first entry of this kind whose name equals name exactly (case-sensitive).
    ArchiveEntry* Find(const char* name, uint16_t kind);
};
