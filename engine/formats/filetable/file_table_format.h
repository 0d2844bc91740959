// The stored form of the file information table, NORVO.FIT (and the .FILES section of the
// state store), and the reading and writing of each of its records over the kit's streams:
// the engine's table objects (snapshot/file_table.h) and norpack's inspector both go through
// these functions, so that the layout is declared here and nowhere else.
//
// Stored form (little-endian; Str, Cnt and objects as objects/stream.h encodes them):
//
//   0   FileTableHeader: "Gnom" | u16 0x0100 | u8 0x84 | 8 bytes, zero (15 bytes)
//   15  u8 n | n objects, each a DriveRoot (205) or a ShareRoot (206)
//
//   DirContents   Cnt count | Cnt limit (= count) | Cnt delta | count entry objects | u8 0
//                 (the kit's sorted collection)
//   DriveRoot     DirContents | u8 drive (0 = A:, 2 = C:, 25 = Z:)
//   ShareRoot     DirContents | Str "\\SERVER\SHARE"
//   DirEntry      Str long name | Str short name | DirContents of the subdirectory
//   FileEntry     Str long name | Str short name | StoredFileFields: u8 flags |
//                 u32 time low | u32 time high | u32 size (0xFFFFFFFF from 4 GiB on) | u8 extra
//   FileEntryEx   FileEntry | first list | second list; a list is u16 count, count Str
//
// The entries of a directory are ordered files (kinds 1 and 2) first, then subdirectories,
// each group by long name under StrCompareNoCase; two entries of a group with equal long
// names are one entry.
#pragma once

#include <stddef.h>
#include <stdint.h>

class Stream;

enum FileTableTypeId {
    DirEntryTypeId = 200,
    FileEntryTypeId = 201,
    FileEntryExTypeId = 202,
    DriveRootTypeId = 205,
    ShareRootTypeId = 206,
};

#pragma pack(push, 1)
struct FileTableHeader {
    char Magic[4];     // "Gnom", as the resource file's header
    uint16_t Version;  // FileTableVersion; a lower one is read too
    uint8_t Kind;      // FileTableKind
    uint8_t Unused[8]; // zero
};
#pragma pack(pop)
static_assert(sizeof(FileTableHeader) == 15, "the table's header is 15 bytes on disk");

enum {
    FileTableVersion = 0x0100,
    FileTableKind = 0x84,
    DirContentsDelta = 32,
    // A stored path has at most 259 characters, and every level takes at least two ("a\"):
    // directory lists nested deeper than this below a root are damage. The lists are read
    // by recursion, so the bound also keeps a damaged or crafted table off the stack's end.
    MaxTableDepth = 130,
};

enum EntryKind : uint8_t {
    EntryDirectory = 0, // DirEntry
    EntryFile = 1,      // FileEntry
    EntryFileEx = 2,    // FileEntryEx
};

enum EntryFlags : uint8_t {
    EntryNew = 0x01,      // made by the scanner; kept as stored, never cleared here
    EntryReserved = 0x02, // never set here; cleared on a FileEntryEx read with EntryNew
    EntrySeen = 0x80,     // only while the scanner is in the entry's directory
};

// What is wrong with a table's start; FileTableStartOk for a table this program reads.
enum FileTableStartProblem {
    FileTableStartOk = 0,
    FileTableStartCut,     // the stream failed before the root count was read
    FileTableNotGnom,      // no "Gnom"
    FileTableForeignKind,  // another kind of "Gnom" file
    FileTableNewerVersion, // written by a later program
};

// The header and the root count, written and read. The reader leaves the stream's status as
// its reads left it: the caller decides what a problem does to the stream.
void WriteFileTableStart(Stream& stream, uint8_t rootCount);
int ReadFileTableStart(Stream& stream, FileTableHeader* header, uint8_t* rootCount);
// Whether the first size bytes of a file begin like a table ("Gnom" and the kind); false
// when size does not reach the kind.
bool IsFileTableStart(const void* bytes, size_t size);
enum { FileTableKindEnd = offsetof(FileTableHeader, Kind) + 1 }; // bytes IsFileTableStart needs

// An entry's two names; either may be null (an empty stored name). The reader gives strings
// of the general allocator (StrRelease).
void ReadEntryNames(Stream& stream, char** longName, char** shortName);
void WriteEntryNames(Stream& stream, const char* longName, const char* shortName);
// One stored name into buffer when it fits in size bytes, else into a block of its own left
// in *spill for the caller to release; null for a length of 0, and the bytes zero when the
// stream fails, as Stream::ReadStr reads it.
const char* ReadEntryName(Stream& stream, char* buffer, size_t size, char** spill);

// The fixed fields of a stored file entry after its names, read and written in one piece.
#pragma pack(push, 1)
struct StoredFileFields {
    uint8_t Flags;     // EntryFlags
    uint32_t TimeLow;  // last write, FILETIME in UTC
    uint32_t TimeHigh;
    uint32_t Size;     // 0xFFFFFFFF from 4 GiB on
    uint8_t Extra;
};
#pragma pack(pop)
static_assert(sizeof(StoredFileFields) == 14, "a file entry has 14 bytes after its names");

void ReadFileFields(Stream& stream, StoredFileFields* fields); // zeros when the stream fails
void WriteFileFields(Stream& stream, const StoredFileFields& fields);

// A FileEntryEx's list of names: an owned array of owned strings, only kept and written back.
struct NameList {
    uint16_t Count = 0;
    char** Names = nullptr;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() { Clear(); }
    void Clear();
    // Counts only what was read, so that a damaged list frees what it holds and no more.
    void Load(Stream& stream);
    void Store(Stream& stream) const;
};

// What follows a root's directory list: the drive (0 = A:) or the share's name (a string of
// the general allocator, null for an empty one).
uint8_t ReadRootDrive(Stream& stream);
void WriteRootDrive(Stream& stream, uint8_t drive);
char* ReadRootShare(Stream& stream);
void WriteRootShare(Stream& stream, const char* share);
