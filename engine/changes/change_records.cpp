// What every change record shares: the base and composite kinds, their stored forms and type
// registration, Purge and Kinds, the report list and the backup index.

#include "change_records.h"

#include "change_record_reports.h"
#include "objects/stream.h"
#include "support/memory.h"
#include "support/runtime.h"
#include "support/strings.h"

ChangeRecord::ChangeRecord(const char* name, uint8_t state) : NamedNode(name), State(state)
{
}

ChangeRecord::ChangeRecord(Stream& stream) : NamedNode(stream), State(ChangeDone)
{
    stream.Read(&State, sizeof(State));
}

void ChangeRecord::Store(Stream& stream) const
{
    NamedNode::Store(stream);
    stream.Write(&State, sizeof(State));
}

void ChangeRecord::Purge()
{
    if (State == ChangeDone)
        ::Free(this);
}

int ChangeRecord::Kinds()
{
    switch (State) {
    case ChangeMissing:
        return ChangeCreates;
    case ChangeExtra:
        return ChangeRemoves;
    default:
        return 0;
    }
}

void ChangeRecord::ReplaceBy(ChangeRecord* replacement)
{
    replacement->InsertAfter(this);
    ::Free(this);
}

bool ChangeList::AllDone()
{
    for (ChangeRecord* child = First(); child != nullptr; child = After(child)) {
        if (child->State != ChangeDone)
            return false;
    }
    return true;
}

bool ChangeList::AnyDone()
{
    for (ChangeRecord* child = First(); child != nullptr; child = After(child)) {
        if (child->State == ChangeDone)
            return true;
    }
    return false;
}

// How deep the composite being read on this thread lies: trees are read by recursion through
// Stream::Get, which carries nothing of its own. Made before the types are registered, so
// before any tree is read.
static DWORD g_loadDepthSlot = TLS_OUT_OF_INDEXES;

CompositeRecord::CompositeRecord(Stream& stream) : ChangeRecord(stream)
{
    uintptr_t depth = (uintptr_t)TlsGetValue(g_loadDepthSlot) + 1;
    if (depth > MaxChangeDepth) {
        if (stream.Status == StreamOk)
            stream.Error(StreamReadError, StreamInfoBadData);
        return;
    }
    TlsSetValue(g_loadDepthSlot, (void*)depth);
    Children.Read(stream);
    TlsSetValue(g_loadDepthSlot, (void*)(depth - 1));
}

void CompositeRecord::Purge()
{
    if (State == ChangeDone) {
        ::Free(this);
        return;
    }
    for (ChangeRecord* child = Children.First(); child != nullptr;) {
        ChangeRecord* next = Children.After(child);
        child->Purge();
        child = next;
    }
}

int CompositeRecord::Kinds()
{
    int kinds = ChangeRecord::Kinds();
    if (kinds != 0)
        return kinds;
    for (ChangeRecord* child = Children.First(); child != nullptr && kinds != 3;
         child = Children.After(child))
        kinds |= child->Kinds();
    return kinds;
}

void CompositeRecord::Store(Stream& stream) const
{
    ChangeRecord::Store(stream);
    Children.Store(stream);
}

ChangedFileRecord::ChangedFileRecord(const char* name, uint8_t state,
                                     const WIN32_FIND_DATAA& current,
                                     const WIN32_FIND_DATAA& backup)
    : FileRecord(name, state)
{
    TakeFindData(current, backup);
}

ChangedFileRecord::ChangedFileRecord(Stream& stream)
    : FileRecord(stream), CurrentSize(0), BackupSize(0), CurrentTime(), BackupTime()
{
    stream.Read(&CurrentSize, sizeof(CurrentSize));
    stream.Read(&BackupSize, sizeof(BackupSize));
    stream.Read(&CurrentTime, sizeof(CurrentTime));
    stream.Read(&BackupTime, sizeof(BackupTime));
}

static_assert(sizeof(FILETIME) == 8, "stored FILETIMEs have 8 bytes");

void ChangedFileRecord::Store(Stream& stream) const
{
    ChangeRecord::Store(stream);
    stream.Write(&CurrentSize, sizeof(CurrentSize));
    stream.Write(&BackupSize, sizeof(BackupSize));
    stream.Write(&CurrentTime, sizeof(CurrentTime));
    stream.Write(&BackupTime, sizeof(BackupTime));
}

static uint32_t StoredFileSize(const WIN32_FIND_DATAA& data)
{
    return data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
}

void ChangedFileRecord::TakeFindData(const WIN32_FIND_DATAA& current,
                                     const WIN32_FIND_DATAA& backup)
{
    CurrentSize = StoredFileSize(current);
    BackupSize = StoredFileSize(backup);
    CurrentTime = current.ftLastWriteTime;
    BackupTime = backup.ftLastWriteTime;
}

IniLineRecord::IniLineRecord(const char* text, uint8_t state, uint32_t lineIndex)
    : ChangeRecord(text, state), LineIndex(lineIndex)
{
}

IniLineRecord::IniLineRecord(Stream& stream) : ChangeRecord(stream), LineIndex(0)
{
    LineIndex = stream.ReadCompact();
}

void IniLineRecord::Store(Stream& stream) const
{
    ChangeRecord::Store(stream);
    stream.WriteCompact(LineIndex);
}

void ValueData::Take(uint32_t type, uint32_t size, uint8_t* data)
{
    Type = type;
    Size = data != nullptr ? size : 0;
    Data = Size != 0 ? data : nullptr;
    if (Data == nullptr)
        GeneralRelease(data);
}

void ValueData::Release()
{
    GeneralRelease(Data);
    Data = nullptr;
    Size = 0;
}

bool ValueData::Equals(const ValueData& other) const
{
    if (Type != other.Type || Size != other.Size)
        return false;
    for (uint32_t i = 0; i < Size; i++) {
        if (Data[i] != other.Data[i])
            return false;
    }
    return true;
}

void ValueData::Load(Stream& stream)
{
    Type = 0;
    Size = 0;
    Data = nullptr;
    stream.Read(&Type, sizeof(Type));
    uint32_t size = stream.ReadCompact();
    if (stream.Status != StreamOk || size == 0)
        return;
    // A damaged count must not make us take gigabytes that the stream cannot fill.
    if (!stream.CanHold(size))
        return;
    Data = (uint8_t*)GeneralAllocate(size);
    Size = size;
    stream.Read(Data, size);
}

void ValueData::Store(Stream& stream) const
{
    stream.Write(&Type, sizeof(Type));
    stream.WriteCompact(Size);
    if (Size != 0)
        stream.Write(Data, Size);
}

char* FormatValueData(const ValueData& data, char* buffer)
{
    if (data.Size == 0)
        return LoadText(IDS_CHANGE_VALUE_NOT_SET, buffer, MaxValueText + 1);
    char* out = buffer;
    char* limit = buffer + MaxValueText;
    if (data.Type == REG_SZ || data.Type == REG_EXPAND_SZ || data.Type == REG_MULTI_SZ) {
        // The stored bytes need not end in a terminator: stop at the size either way.
        *out++ = '"';
        for (uint32_t i = 0; i < data.Size && data.Data[i] != 0 && out < limit; i++)
            *out++ = (char)data.Data[i];
        if (out < limit)
            *out++ = '"';
        *out = 0;
        return buffer;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    uint32_t shown = data.Size < 16 ? data.Size : 16;
    for (uint32_t i = 0; i < shown; i++) {
        if (i > 0)
            *out++ = ' ';
        *out++ = kDigits[data.Data[i] >> 4];
        *out++ = kDigits[data.Data[i] & 15];
    }
    *out = 0;
    if (data.Size > 16)
        StrAppend(buffer, " ...");
    return buffer;
}

RegValueRecord::RegValueRecord(const char* name, uint8_t state, uint32_t type, uint32_t size,
                               uint8_t* data)
    : ChangeRecord(name, state)
{
    Value.Take(type, size, data);
}

RegValueRecord::RegValueRecord(Stream& stream) : ChangeRecord(stream)
{
    Value.Load(stream);
}

RegValueRecord::~RegValueRecord()
{
    Value.Release();
}

void RegValueRecord::Store(Stream& stream) const
{
    ChangeRecord::Store(stream);
    Value.Store(stream);
}

char* RegValueRecord::ValueText(char* buffer) const
{
    char name[MaxValueText + 1];
    if (Name != nullptr)
        StrCopyMax(name, Name, MaxValueText);
    else
        LoadText(IDS_CHANGE_DEFAULT_VALUE, name, sizeof(name));
    char data[MaxValueText + 1];
    FormatValueData(Value, data);
    StrCopyMax(buffer, name, MaxValueText);
    StrAppendMax(buffer, " = ", MaxValueText);
    return StrAppendMax(buffer, data, MaxValueText);
}

ChangedRegValueRecord::ChangedRegValueRecord(const char* name, uint8_t state,
                                             const ValueData& write, const ValueData& other)
    : RegValueRecord(name, state, write.Type, write.Size, write.Data)
{
    Other.Take(other.Type, other.Size, other.Data);
}

ChangedRegValueRecord::ChangedRegValueRecord(Stream& stream) : RegValueRecord(stream)
{
    Other.Load(stream);
}

ChangedRegValueRecord::~ChangedRegValueRecord()
{
    Other.Release();
}

void ChangedRegValueRecord::Store(Stream& stream) const
{
    RegValueRecord::Store(stream);
    Other.Store(stream);
}

// The registrations, in the order they are registered.
static StreamRegistration g_changeTypes[] = {
    TypeRegistration<DirectoryRecord>(DirectoryRecordTypeId),
    TypeRegistration<FileRecord>(FileRecordTypeId),
    TypeRegistration<ChangedFileRecord>(ChangedFileRecordTypeId),
    TypeRegistration<IniLineRecord>(IniLineRecordTypeId),
    TypeRegistration<IniSectionRecord>(IniSectionRecordTypeId),
    TypeRegistration<RegKeyRecord>(RegKeyRecordTypeId),
    TypeRegistration<RegValueRecord>(RegValueRecordTypeId),
    TypeRegistration<ChangedRegValueRecord>(ChangedRegValueRecordTypeId),
};

void RegisterChangeRecordTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    g_loadDepthSlot = TlsAlloc();
    if (g_loadDepthSlot == TLS_OUT_OF_INDEXES)
        RunTimeError(RunErrorOutOfMemory, __builtin_return_address(0));
    for (StreamRegistration& registration : g_changeTypes)
        RegisterType(&registration);
}

ListNode* ChangeList::GetItem(Stream& stream)
{
    Object* object = stream.Get();
    if (object == nullptr)
        return nullptr;
    // Another registered type (a registry copy, a file entry) in a damaged file must not be
    // treated as a record.
    for (const StreamRegistration& registration : g_changeTypes) {
        if (registration.Class == ClassOf(object))
            return static_cast<ChangeRecord*>(object);
    }
    ::Free(object);
    stream.Error(StreamReadError, StreamInfoBadData);
    return nullptr;
}

ChangeReportList::~ChangeReportList()
{
    FreeAll();
}

void ChangeReportList::FreeItem(void* item)
{
    ChangeReport* report = (ChangeReport*)item;
    if (report == nullptr)
        return;
    StrRelease(report->Text);
    delete report;
}

void ChangeReportList::Add(uint8_t level, const char* text)
{
    Insert(new ChangeReport{level, StrDuplicate(text)});
}

struct BackupIndexEntry {
    char* FilePath;
    char* BackupPath;
};

BackupIndex::~BackupIndex()
{
    FreeAll();
}

void BackupIndex::FreeItem(void* item)
{
    BackupIndexEntry* entry = (BackupIndexEntry*)item;
    if (entry == nullptr)
        return;
    StrRelease(entry->FilePath);
    StrRelease(entry->BackupPath);
    delete entry;
}

int BackupIndex::Compare(const void* key1, const void* key2)
{
    return StrCompareNoCase((const char*)key1, (const char*)key2);
}

const void* BackupIndex::KeyOf(void* item)
{
    const char* key = ((BackupIndexEntry*)item)->FilePath;
    return key != nullptr ? key : "";
}

bool BackupIndex::Add(const char* filePath, const char* backupPath)
{
    int32_t index;
    if (filePath == nullptr || Search(filePath, &index))
        return false;
    AtInsert(index, new BackupIndexEntry{StrDuplicate(filePath), StrDuplicate(backupPath)});
    return true;
}

const char* BackupIndex::Lookup(const char* filePath)
{
    int32_t index;
    if (filePath == nullptr || !Search(filePath, &index))
        return nullptr;
    return ((BackupIndexEntry*)At(index))->BackupPath;
}
