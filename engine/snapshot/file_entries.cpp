// The objects of the file information table: directory lists, roots and entries, with their
// stored forms.

#include "file_table.h"

#include <string.h>

#include "objects/stream.h"
#include "support/memory.h"
#include "support/runtime.h"
#include "support/strings.h"

static StreamRegistration g_dirEntryType = TypeRegistration<DirEntry>(DirEntryTypeId);
static StreamRegistration g_fileEntryType = {
    FileEntryTypeId, nullptr, FileEntry::Load,
    [](Stream& stream, const Object* object) { static_cast<const FileEntry*>(object)->Store(stream); },
    nullptr};
static StreamRegistration g_fileEntryExType = TypeRegistration<FileEntryEx>(FileEntryExTypeId);
static StreamRegistration g_driveRootType = TypeRegistration<DriveRoot>(DriveRootTypeId);
static StreamRegistration g_shareRootType = TypeRegistration<ShareRoot>(ShareRootTypeId);

// How deep below a root the list being read on this thread lies: the lists are read by
// recursion through Stream::Get, which carries nothing of its own. Made before the types are
// registered, so before any table is read.
static DWORD g_loadDepthSlot = TLS_OUT_OF_INDEXES;

void RegisterFileTableTypes()
{
    static bool registered;
    if (registered)
        return;
    g_loadDepthSlot = TlsAlloc();
    if (g_loadDepthSlot == TLS_OUT_OF_INDEXES)
        RunTimeError(RunErrorOutOfMemory, __builtin_return_address(0));
    RegisterType(&g_dirEntryType);
    RegisterType(&g_fileEntryType);
    RegisterType(&g_fileEntryExType);
    RegisterType(&g_driveRootType);
    RegisterType(&g_shareRootType);
    registered = true;
}

bool IsTableEntry(const Object* object)
{
    const void* objectClass = object != nullptr ? ClassOf(object) : nullptr;
    return objectClass != nullptr
        && (objectClass == g_dirEntryType.Class || objectClass == g_fileEntryType.Class
            || objectClass == g_fileEntryExType.Class);
}

bool IsTableRoot(const Object* object)
{
    const void* objectClass = object != nullptr ? ClassOf(object) : nullptr;
    return objectClass != nullptr
        && (objectClass == g_driveRootType.Class || objectClass == g_shareRootType.Class);
}

// ---- Entries -----------------------------------------------------------------------------

void* TableEntry::operator new(size_t size)
{
    return GeneralAllocate(size);
}

void* TableEntry::operator new(size_t size, size_t nameRoom)
{
    return GeneralAllocate(size + nameRoom);
}

void TableEntry::operator delete(void* block)
{
    GeneralRelease(block);
}

TableEntry::TableEntry(uint8_t kind) : Key{kind, nullptr}, ShortName(nullptr), Flags(0)
{
}

// The 8.3 name of a listing only when it tells something the long name does not.
static const char* ListedShortName(const WIN32_FIND_DATAA& data)
{
    const char* alternate = data.cAlternateFileName;
    return alternate[0] != 0 && StrCompareNoCase(alternate, data.cFileName) != 0 ? alternate : nullptr;
}

// A listed name as the entry keeps it: none for an empty one.
static const char* ListedName(const char* name)
{
    return name != nullptr && name[0] != 0 ? name : nullptr;
}

TableEntry::TableEntry(uint8_t kind, const WIN32_FIND_DATAA& data, char* room)
    : Key{kind, nullptr}, ShortName(nullptr), Flags(EntryNew)
{
    const char* longName = ListedName(data.cFileName);
    const char* shortName = ListedName(ListedShortName(data));
    if (room != nullptr) {
        PlaceNames(longName, shortName, room);
    } else {
        Key.LongName = StrDuplicate(longName);
        ShortName = StrDuplicate(shortName);
    }
}

TableEntry::TableEntry(uint8_t kind, const char* longName, const char* shortName, char* room)
    : Key{kind, nullptr}, ShortName(nullptr), Flags(0)
{
    PlaceNames(longName, shortName, room);
}

size_t TableEntry::NameRoom(const char* longName, const char* shortName)
{
    return (longName != nullptr ? StrLength(longName) + 1 : 0)
        + (shortName != nullptr ? StrLength(shortName) + 1 : 0);
}

size_t TableEntry::ListedNameRoom(const WIN32_FIND_DATAA& data)
{
    return NameRoom(ListedName(data.cFileName), ListedName(ListedShortName(data)));
}

void TableEntry::PlaceNames(const char* longName, const char* shortName, char* room)
{
    namesInBlock_ = true;
    if (longName != nullptr) {
        Key.LongName = room;
        room = StrCopyEnd(room, longName) + 1;
    }
    if (shortName != nullptr) {
        ShortName = room;
        StrCopy(room, shortName);
    }
}

TableEntry::~TableEntry()
{
    if (namesInBlock_)
        return;
    StrRelease(Key.LongName);
    StrRelease(ShortName);
}

void TableEntry::LoadNames(Stream& stream)
{
    ReadEntryNames(stream, &Key.LongName, &ShortName);
}

void TableEntry::StoreNames(Stream& stream) const
{
    WriteEntryNames(stream, Key.LongName, ShortName);
}

DirEntry::DirEntry(const WIN32_FIND_DATAA& data) : TableEntry(EntryDirectory, data)
{
}

DirEntry::DirEntry(Stream& stream) : TableEntry(EntryDirectory)
{
    LoadNames(stream);
    uintptr_t depth = (uintptr_t)TlsGetValue(g_loadDepthSlot) + 1;
    // A table nested deeper than any path can be is damaged, and read as a damaged table is.
    if (depth > MaxTableDepth) {
        if (stream.Status == StreamOk)
            stream.Error(StreamReadError, StreamInfoBadData);
        return;
    }
    TlsSetValue(g_loadDepthSlot, (void*)depth);
    FileTableWork++;
    Contents.Load(stream);
    TlsSetValue(g_loadDepthSlot, (void*)(depth - 1));
}

void DirEntry::Store(Stream& stream) const
{
    StoreNames(stream);
    Contents.Store(stream);
}

FileEntry::FileEntry(const WIN32_FIND_DATAA& data)
    : TableEntry(EntryFile, data), LastWrite(data.ftLastWriteTime),
      Size(data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow), Extra(0)
{
}

// The room for the names of a FileEntry made by new (room) FileEntry: right after it.
static char* RoomAfter(FileEntry* entry)
{
    return reinterpret_cast<char*>(entry) + sizeof(FileEntry);
}

FileEntry::FileEntry(const WIN32_FIND_DATAA& data, NamesAfter)
    : TableEntry(EntryFile, data, RoomAfter(this)), LastWrite(data.ftLastWriteTime),
      Size(data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow), Extra(0)
{
}

FileEntry* FileEntry::Listed(const WIN32_FIND_DATAA& data)
{
    return new (ListedNameRoom(data)) FileEntry(data, NamesAfter());
}

FileEntry::FileEntry(uint8_t kind, Stream& stream)
    : TableEntry(kind), LastWrite{0, 0}, Size(0), Extra(0)
{
    LoadNames(stream);
    LoadFields(stream);
}

FileEntry::FileEntry(const char* longName, const char* shortName, NamesAfter, Stream& stream)
    : TableEntry(EntryFile, longName, shortName, RoomAfter(this)), LastWrite{0, 0}, Size(0), Extra(0)
{
    LoadFields(stream);
}

Object* FileEntry::Load(Stream& stream)
{
    // The names come first; they are read before the entry is made, so that it can be made
    // with room for them. A listed name fits the buffers.
    char longBuffer[MaxPath], shortBuffer[16];
    char* longSpill = nullptr;
    char* shortSpill = nullptr;
    const char* longName = ReadEntryName(stream, longBuffer, sizeof(longBuffer), &longSpill);
    const char* shortName = ReadEntryName(stream, shortBuffer, sizeof(shortBuffer), &shortSpill);
    FileEntry* entry = new (NameRoom(longName, shortName))
        FileEntry(longName, shortName, NamesAfter(), stream);
    GeneralRelease(longSpill);
    GeneralRelease(shortSpill);
    return entry;
}

void FileEntry::LoadFields(Stream& stream)
{
    StoredFileFields fields;
    ReadFileFields(stream, &fields);
    Flags = fields.Flags;
    LastWrite.dwLowDateTime = fields.TimeLow;
    LastWrite.dwHighDateTime = fields.TimeHigh;
    Size = fields.Size;
    Extra = fields.Extra;
}

void FileEntry::Store(Stream& stream) const
{
    StoreNames(stream);
    StoredFileFields fields = {Flags, LastWrite.dwLowDateTime, LastWrite.dwHighDateTime, Size, Extra};
    WriteFileFields(stream, fields);
}

FileEntryEx::FileEntryEx(Stream& stream) : FileEntry(EntryFileEx, stream)
{
    FirstList.Load(stream);
    SecondList.Load(stream);
    if (Flags & EntryNew) {
        SecondList.Clear();
        Flags &= ~EntryReserved;
    }
}

void FileEntryEx::Store(Stream& stream) const
{
    FileEntry::Store(stream);
    FirstList.Store(stream);
    SecondList.Store(stream);
}

// ---- Directory lists -----------------------------------------------------------------------

DirContents::DirContents()
{
    Delta = DirContentsDelta;
}

DirContents::~DirContents()
{
    // Freeing a large table takes a while: each directory is a step that shows a stopping
    // worker at work.
    FileTableWork++;
    // Collection's destructor would release the array with the general allocator.
    FreeAll();
    SetLimit(0);
}

bool DirContents::SetLimit(int32_t limit)
{
    if (limit < Count)
        limit = Count;
    if (limit > MaxCollectionSize)
        limit = MaxCollectionSize;
    if (limit != Limit) {
        void** items = nullptr;
        if (limit != 0) {
            items = (void**)HeapAllocate((size_t)limit * sizeof(void*));
            if (Count != 0)
                memcpy(items, Items, (size_t)Count * sizeof(void*));
        }
        HeapRelease(Items);
        Items = items;
        Limit = limit;
    }
    return true;
}

int DirContents::Compare(const void* key1, const void* key2)
{
    const EntryKey* a = static_cast<const EntryKey*>(key1);
    const EntryKey* b = static_cast<const EntryKey*>(key2);
    int groupA = a->Kind == EntryDirectory ? 1 : 0;
    int groupB = b->Kind == EntryDirectory ? 1 : 0;
    if (groupA != groupB)
        return groupA - groupB;
    return StrCompareNoCase(a->LongName != nullptr ? a->LongName : "",
                            b->LongName != nullptr ? b->LongName : "");
}

const void* DirContents::KeyOf(void* item)
{
    return &static_cast<TableEntry*>(item)->Key;
}

bool DirContents::Find(const char* name, uint8_t kind, int32_t* index)
{
    EntryKey key = {kind, const_cast<char*>(name)};
    return Search(&key, index);
}

void DirContents::InsertAt(int32_t index, TableEntry* entry)
{
    // A list read with delta 0 could not grow by itself.
    if (Count == Limit)
        SetLimit(Count + (Delta > 0 ? Delta : DirContentsDelta));
    AtInsert(index, entry);
}

void* DirContents::GetItem(Stream& stream)
{
    Object* item = stream.Get();
    if (IsTableEntry(item))
        return item;
    // Nothing else has a place in a directory's list, not even an empty slot.
    ::Free(item);
    if (stream.Status == StreamOk)
        stream.Error(StreamReadError, StreamInfoBadData);
    return nullptr;
}

void DirContents::Load(Stream& stream)
{
    SortedCollection::Load(stream);
    Duplicates = false; // a directory never holds a name twice, whatever the byte said
}

void DirContents::Store(Stream& stream) const
{
    // The stored limit is the count, so that a list read back takes exactly its room.
    const_cast<DirContents*>(this)->SetLimit(Count);
    SortedCollection::Store(stream);
}

// ---- Roots -------------------------------------------------------------------------------

DriveRoot::DriveRoot(uint8_t drive) : TableRoot(RootDrive), Drive(drive)
{
    ContentsFlags = ContentsDriveTop;
}

DriveRoot::DriveRoot(Stream& stream) : TableRoot(RootDrive), Drive(0)
{
    Load(stream);
    Drive = ReadRootDrive(stream);
    ContentsFlags = ContentsDriveTop;
}

void DriveRoot::Store(Stream& stream) const
{
    DirContents::Store(stream);
    WriteRootDrive(stream, Drive);
}

ShareRoot::ShareRoot(Stream& stream) : TableRoot(RootShare), ShareName(nullptr)
{
    Load(stream);
    ShareName = ReadRootShare(stream);
}

ShareRoot::~ShareRoot()
{
    StrRelease(ShareName);
}

void ShareRoot::Store(Stream& stream) const
{
    DirContents::Store(stream);
    WriteRootShare(stream, ShareName);
}
