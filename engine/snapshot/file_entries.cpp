// The objects of the file information table: directory lists, roots and entries, with their
// stored forms.

#include "file_table.h"

#include <string.h>

#include "objects/stream.h"
#include "support/memory.h"
#include "support/strings.h"

static StreamRegistration g_dirEntryType = TypeRegistration<DirEntry>(DirEntryTypeId);
static StreamRegistration g_fileEntryType = TypeRegistration<FileEntry>(FileEntryTypeId);
static StreamRegistration g_fileEntryExType = TypeRegistration<FileEntryEx>(FileEntryExTypeId);
static StreamRegistration g_driveRootType = TypeRegistration<DriveRoot>(DriveRootTypeId);
static StreamRegistration g_shareRootType = TypeRegistration<ShareRoot>(ShareRootTypeId);

void RegisterFileTableTypes()
{
    static bool registered;
    if (registered)
        return;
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

TableEntry::TableEntry(uint8_t kind) : Key{kind, nullptr}, ShortName(nullptr), Flags(0)
{
}

TableEntry::TableEntry(uint8_t kind, const WIN32_FIND_DATAA& data)
    : Key{kind, StrDuplicate(data.cFileName)}, ShortName(nullptr), Flags(EntryNew)
{
    // The 8.3 name only when it tells something the long name does not.
    const char* alternate = data.cAlternateFileName;
    if (alternate[0] != 0 && StrCompareNoCase(alternate, data.cFileName) != 0)
        ShortName = StrDuplicate(alternate);
}

TableEntry::~TableEntry()
{
    StrRelease(Key.LongName);
    StrRelease(ShortName);
}

void TableEntry::LoadNames(Stream& stream)
{
    Key.LongName = stream.ReadStr();
    ShortName = stream.ReadStr();
}

void TableEntry::StoreNames(Stream& stream) const
{
    stream.WriteStr(Key.LongName);
    stream.WriteStr(ShortName);
}

DirEntry::DirEntry(const WIN32_FIND_DATAA& data) : TableEntry(EntryDirectory, data)
{
}

DirEntry::DirEntry(Stream& stream) : TableEntry(EntryDirectory)
{
    LoadNames(stream);
    Contents.Load(stream);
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

FileEntry::FileEntry(Stream& stream) : FileEntry(EntryFile, stream)
{
}

// The fixed fields of a stored file entry after its names, read and written in one piece.
#pragma pack(push, 1)
struct StoredFileFields {
    uint8_t Flags;
    uint32_t TimeLow;
    uint32_t TimeHigh;
    uint32_t Size;
    uint8_t Extra;
};
#pragma pack(pop)
static_assert(sizeof(StoredFileFields) == 14, "a file entry has 14 bytes after its names");

FileEntry::FileEntry(uint8_t kind, Stream& stream)
    : TableEntry(kind), LastWrite{0, 0}, Size(0), Extra(0)
{
    LoadNames(stream);
    StoredFileFields fields;
    stream.Read(&fields, sizeof(fields)); // zeros when the stream fails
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
    stream.Write(&fields, sizeof(fields));
}

void NameList::Clear()
{
    for (uint16_t i = 0; i < Count; i++)
        StrRelease(Names[i]);
    GeneralRelease(Names);
    Names = nullptr;
    Count = 0;
}

void NameList::Load(Stream& stream)
{
    uint16_t count = 0;
    stream.Read(&count, sizeof(count));
    if (count == 0 || stream.Status != StreamOk)
        return;
    Names = (char**)GeneralAllocate(count * sizeof(char*));
    // Count only what was read, so that a damaged list frees what it holds and no more.
    for (Count = 0; Count < count && stream.Status == StreamOk; Count++)
        Names[Count] = stream.ReadStr();
}

void NameList::Store(Stream& stream) const
{
    stream.Write(&Count, sizeof(Count));
    for (uint16_t i = 0; i < Count; i++)
        stream.WriteStr(Names[i]);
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
    stream.Read(&Drive, sizeof(Drive));
    ContentsFlags = ContentsDriveTop;
}

void DriveRoot::Store(Stream& stream) const
{
    DirContents::Store(stream);
    stream.Write(&Drive, sizeof(Drive));
}

ShareRoot::ShareRoot(Stream& stream) : TableRoot(RootShare), ShareName(nullptr)
{
    Load(stream);
    ShareName = stream.ReadStr();
}

ShareRoot::~ShareRoot()
{
    StrRelease(ShareName);
}

void ShareRoot::Store(Stream& stream) const
{
    DirContents::Store(stream);
    stream.WriteStr(ShareName);
}
