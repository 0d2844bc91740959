// The keyed resource file: named byte blocks in one stream. Records and constants shared by
// the writer (resource_file.h) and the reader (resource_file_reader.h).
//
// Offsets are relative to BasePos, where the resource file starts in its stream:
//
//   0          ResourceHeader (23 bytes)
//                "Gnom" | u16 0x0200 | u8 0x81 | 8 zero bytes | u32 TrailerPos | u32 IndexPos
//   23         entry data, in the order the entries were written
//   IndexPos   index: entry count (Count encoding), then per entry in ascending key order
//              (case-sensitive byte order):
//                u8 n | n key characters | u16 EntryKind | u16 EntryVersion | u32 Pos | u32 Size
//   TrailerPos ResourceTrailer (8 bytes): "EndR" | u32 TrailerPos + 8 (the total size)
//
// An empty resource file is 33 bytes: header, index 00 00, trailer. The same header, with
// other values in its free bytes, opens the archive volumes and the file information table.
#pragma once

#include <stdint.h>

#include "collection.h"

#pragma pack(push, 1)
struct ResourceHeader {
    char Magic[4];         // "Gnom"
    uint16_t Version;      // ResourceVersion
    uint8_t Kind;          // ResourceKind
    uint8_t Unused[8];     // zero in a resource file; archive volumes keep volume numbers here
    uint32_t TrailerPos;
    uint32_t IndexPos;
};

struct ResourceTrailer {
    char Magic[4];         // "EndR"
    uint32_t TotalSize;    // TrailerPos + 8
};
#pragma pack(pop)
static_assert(sizeof(ResourceHeader) == 23, "the header is 23 bytes on disk");
static_assert(sizeof(ResourceTrailer) == 8, "the trailer is 8 bytes on disk");

extern const char ResourceMagic[4];        // "Gnom"
extern const char ResourceTrailerMagic[4]; // "EndR"
enum {
    ResourceVersion = 0x0200,
    ResourceKind = 0x81,
    ResourceMaxKey = 255,
    ResourceDataKind = 0,           // EntryKind of a data entry
    ResourceVersionKind = 0xFFFF,   // EntryKind of the version marker
};
extern const char ResourceVersionKey[]; // "~VERSIONDATA", reserved for the version marker

// One index entry: the 12 bytes below as they are stored after the key, then the key and its
// terminator in the same block.
struct ResourceEntry {
    uint16_t EntryKind;
    uint16_t EntryVersion; // the writer's own (the version marker: the content version)
    uint32_t Pos;          // of the data, relative to BasePos
    uint32_t Size;

    char* Key() { return reinterpret_cast<char*>(this + 1); }
    const char* Key() const { return reinterpret_cast<const char*>(this + 1); }

    // A zeroed entry with room for a key of length characters (copied from key when given).
    static ResourceEntry* Make(const char* key, uint32_t length);
    static void Release(ResourceEntry* entry);
};
static_assert(sizeof(ResourceEntry) == 12, "an index entry has 12 fixed bytes on disk");

class ResourceFile;

// The entries by key, without duplicates; it owns them. Created with limit 0 and delta 8.
class ResourceIndex : public SortedCollection {
public:
    ResourceFile* Owner; // null in a reader

    explicit ResourceIndex(ResourceFile* owner);
    ~ResourceIndex() override;

    void FreeItem(void* item) override;
    void* GetItem(Stream& stream) override;   // one entry in the stored layout
    void PutItem(Stream& stream, void* item) const override;
    int Compare(const void* key1, const void* key2) override; // StrCompare
    const void* KeyOf(void* item) override;

    ResourceEntry* Find(const char* key);
};
