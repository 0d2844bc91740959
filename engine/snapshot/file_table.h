// The file information table: one tree per local fixed drive of every directory and file,
// with names, last-write time and size; the change monitor's baseline of the file system.
// The scanner (scanner.h) brings it up to date; NORVO.FIT and the .FILES section of the state
// store keep it.
//
// The stored form and the reading and writing of each record are in
// formats/filetable/file_table_format.h.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "formats/filetable/file_table_format.h"
#include "objects/collection.h"
#include "support/paths.h"

class Stream;

enum ContentsFlags : uint8_t {
    ContentsDriveTop = 0x40, // the top directory of a drive (every DriveRoot)
};

enum RootKind : uint8_t { RootDrive = 0, RootShare = 1 };

// What orders a directory's entries: the kind's group, then the long name.
struct EntryKey {
    uint8_t Kind;   // EntryKind
    char* LongName; // owned by the entry; null only when a stored name was empty
};

// The fields every entry has.
class TableEntry : public Object {
public:
    EntryKey Key;
    char* ShortName; // the 8.3 name when it differs from the long one; null for none
    uint8_t Flags;   // EntryFlags

    ~TableEntry() override; // releases the names, unless they share the entry's block

    // An entry may carry its names in its own block of the general allocator, in nameRoom
    // bytes after the object: one allocation instead of three for each of the many thousand
    // files a scan lists or NORVO.FIT holds. Every entry is freed the same way.
    static void* operator new(size_t size);
    static void* operator new(size_t size, size_t nameRoom);
    static void operator delete(void* block);

protected:
    explicit TableEntry(uint8_t kind);
    // Names from a directory listing; Flags EntryNew. With room (nameRoom bytes after the
    // object, ListedNameRoom of them) the names go there.
    TableEntry(uint8_t kind, const WIN32_FIND_DATAA& data, char* room = nullptr);
    // Names read before the entry was made, copied to room (NameRoom bytes).
    TableEntry(uint8_t kind, const char* longName, const char* shortName, char* room);
    void LoadNames(Stream& stream);
    void StoreNames(Stream& stream) const;

    // The bytes the names take in the entry's block (a null name none).
    static size_t NameRoom(const char* longName, const char* shortName);
    static size_t ListedNameRoom(const WIN32_FIND_DATAA& data);

private:
    bool namesInBlock_ = false;

    void PlaceNames(const char* longName, const char* shortName, char* room);
};

// One directory's entries, owned, in the order above; no duplicates. The item array comes
// from the process heap.
class DirContents : public SortedCollection {
public:
    uint8_t ContentsFlags = 0; // ContentsFlags; not stored

    DirContents(); // empty: limit 0, delta 32
    ~DirContents() override;

    // Never below Count, never above MaxCollectionSize.
    bool SetLimit(int32_t limit) override;
    // A stored object that is not an entry puts the stream in error (StreamInfoBadData).
    void* GetItem(Stream& stream) override;
    int Compare(const void* key1, const void* key2) override; // EntryKey against EntryKey
    const void* KeyOf(void* item) override;                   // the entry's Key

    TableEntry* EntryAt(int32_t index) { return static_cast<TableEntry*>(At(index)); }
    // Binary search for name in the group of kind; *index is the match or the insertion point.
    bool Find(const char* name, uint8_t kind, int32_t* index);
    // Inserts at index (what Find gave), growing the array by Delta (32 when Delta is 0).
    void InsertAt(int32_t index, TableEntry* entry);

    // The stored form. Store first trims the limit to the count. Load reads into an empty
    // list as Collection's Load does.
    void Load(Stream& stream);
    void Store(Stream& stream) const;
};

// A root of the table: the top directory of a drive or of a network share.
class TableRoot : public DirContents {
public:
    uint8_t RootKind; // RootKind

protected:
    explicit TableRoot(uint8_t kind) : RootKind(kind) {}
};

class DriveRoot : public TableRoot {
public:
    uint8_t Drive; // 0 = A:, 2 = C:

    explicit DriveRoot(uint8_t drive); // empty, ContentsDriveTop
    explicit DriveRoot(Stream& stream);
    void Store(Stream& stream) const;
};

// Read and written, never made by this program.
class ShareRoot : public TableRoot {
public:
    char* ShareName; // "\\SERVER\SHARE", owned

    explicit ShareRoot(Stream& stream);
    ~ShareRoot() override;
    void Store(Stream& stream) const;
};

class DirEntry : public TableEntry {
public:
    DirContents Contents; // the subdirectory's entries

    explicit DirEntry(const WIN32_FIND_DATAA& data);
    explicit DirEntry(Stream& stream); // Flags 0
    void Store(Stream& stream) const;
};

class FileEntry : public TableEntry {
public:
    FILETIME LastWrite;
    uint32_t Size;  // 0xFFFFFFFF from 4 GiB on
    uint8_t Extra;  // kept as read; 0 when made here

    explicit FileEntry(const WIN32_FIND_DATAA& data);
    void Store(Stream& stream) const;

    // A listed file with its names in its own block, as the scanner makes them.
    static FileEntry* Listed(const WIN32_FIND_DATAA& data);
    // The stream type's reader: a stored file entry, its names in its own block.
    static Object* Load(Stream& stream);

protected:
    FileEntry(uint8_t kind, Stream& stream);

private:
    // Made by new (nameRoom) FileEntry(..., NamesAfter()): the names go after the object.
    struct NamesAfter {};
    FileEntry(const WIN32_FIND_DATAA& data, NamesAfter);
    FileEntry(const char* longName, const char* shortName, NamesAfter, Stream& stream);
    void LoadFields(Stream& stream);
};

// Read and written, never made by this program.
class FileEntryEx : public FileEntry {
public:
    NameList FirstList;
    NameList SecondList; // dropped when read with EntryNew

    explicit FileEntryEx(Stream& stream);
    void Store(Stream& stream) const;
};

// The table: its roots in drive-letter order as the scanner built them.
struct FileInfoTable {
    uint8_t RootCount;
    TableRoot** Roots; // RootCount slots from the general allocator; null when none
};

// Module state, beside the table.
extern char FileInfoTablePath[MaxPath]; // SourceDir + "NORVO.FIT", fixed by the module's start
extern uint8_t FileInfoTableUseCount;    // successful refreshes not yet released
// Held while the table is saved and while the scanner removes entries.
extern CRITICAL_SECTION TableLock;
// Bumped for every directory list read from a stream or freed, every entry the scanner lists
// and every question it asks about a drive: the sign that a snapshot worker that has been
// told to stop is still at work (it is waited for), not hanging in a call that does not come
// back.
extern volatile LONG FileTableWork;

// Registers the stream types (once per process), forms FileInfoTablePath from SourceDir and
// creates TableLock.
void InitFileInfoTableModule();
void DoneFileInfoTableModule(); // deletes TableLock

FileInfoTable* GetFileInfoTableObject();
// Frees every root and their trees: the table becomes empty.
void EmptyFileInfoTable();
// Replaces the table's roots by count roots from the array, which is taken over.
void SetFileInfoTableRoots(TableRoot** roots, uint8_t count);

// Reads FileInfoTablePath into the (emptied) table: 0, or -1 with the table left empty for a
// missing, unreadable, damaged, newer or foreign file.
int LoadFileInfoTable();
// The same from a stream at the table's header into table, which is emptied first; the
// stream's status tells the failure.
int ReadFileInfoTable(Stream& stream, FileInfoTable* table);
// Header, root count and roots into a stream already at the right place; the stream's
// status reports failures.
void WriteFileInfoTable(Stream& stream, FileInfoTable* table);
// Writes FileInfoTablePath under TableLock; on any failure the file is deleted, so that no
// partial or stale table remains.
void SaveFileInfoTable();
// Ends one use; the last one saves first when asked, then empties the table. Nothing when
// no use is open.
void ReleaseFileInfoTable(bool save);

// Registers the stream types 200, 201, 202, 205 and 206, in this order, once per process.
void RegisterFileTableTypes();
// Whether an object read from a stream is one of the table's entries, or one of its roots.
bool IsTableEntry(const Object* object);
bool IsTableRoot(const Object* object);
