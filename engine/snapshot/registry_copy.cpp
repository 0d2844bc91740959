// The registry snapshot's objects: capture from the registry, stored form, and the
// operations that only look at the copy (Clone, StoredSize, ForEach, SetState) or read the
// registry again (Reload). Apply, Invert and Prune are in registry_apply.cpp.

#include "registry_copy.h"

#include <string.h>

#include "objects/stream.h"
#include "support/memory.h"
#include "support/paths.h"
#include "support/strings.h"

static StreamRegistration g_keyType = TypeRegistration<RegKeyCopy>(RegKeyCopyTypeId);
static StreamRegistration g_valueType = TypeRegistration<RegValueCopy>(RegValueCopyTypeId);

void RegisterRegistryCopyTypes()
{
    static bool registered;
    if (registered)
        return;
    RegisterType(&g_keyType);
    RegisterType(&g_valueType);
    registered = true;
}

bool TypeInMask(uint32_t type, uint32_t mask)
{
    return (mask >> ((type - 1) & 31) & 1) != 0;
}

// Value data up to this size are read without asking the stream for its size.
static const uint32_t kSmallData = 65536;

// Names may be none.
static size_t NameLength(const char* name)
{
    return name != nullptr ? StrLength(name) : 0;
}

static uint8_t* CopyData(const uint8_t* data, int32_t size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    uint8_t* copy = (uint8_t*)GeneralAllocate((size_t)size);
    memcpy(copy, data, (size_t)size);
    return copy;
}

// ---- Lists -------------------------------------------------------------------------------

void RegValueList::PutItem(Stream& stream, ListNode* node) const
{
    static_cast<RegValueCopy*>(node)->Store(stream);
}

ListNode* RegValueList::GetItem(Stream& stream)
{
    return new RegValueCopy(stream);
}

RegValueList* RegValueList::NewList()
{
    return new RegValueList;
}

void RegKeyList::PutItem(Stream& stream, ListNode* node) const
{
    static_cast<RegKeyCopy*>(node)->Store(stream);
}

ListNode* RegKeyList::GetItem(Stream& stream)
{
    return new RegKeyCopy(stream, this);
}

RegKeyList* RegKeyList::NewList()
{
    return new RegKeyList;
}

bool RegKeyList::AcceptSubkey(const char*, const char*)
{
    return true;
}

bool RegKeyList::AcceptKey(const char*, RegKeyCopy*)
{
    return true;
}

bool RegKeyList::AcceptValue(RegKeyCopy*, const char*, const uint8_t*, int32_t, uint32_t)
{
    return true;
}

// ---- Keys --------------------------------------------------------------------------------

RegKeyCopy::RegKeyCopy(const char* name, RegKeyList* subkeys, RegValueList* values)
    : Name(StrDuplicate(name)), State(RegStateRemove), Subkeys(subkeys), Values(values)
{
}

RegKeyCopy::RegKeyCopy(Stream& stream) : RegKeyCopy(stream, nullptr)
{
}

// The keys being read, one inside the other. A copy is read on one thread at a time.
static int g_readDepth;

RegKeyCopy::RegKeyCopy(Stream& stream, RegKeyList* owner)
    : Name(nullptr), State(RegStateRemove), Subkeys(nullptr), Values(nullptr)
{
    ReadRegKeyHead(stream, &Name, &State);
    Subkeys = owner != nullptr ? owner->NewList() : new RegKeyList;
    if (++g_readDepth > RegistryMaxKeyDepth && stream.Status == StreamOk)
        stream.Error(StreamReadError, StreamInfoBadData); // nothing more is read
    Subkeys->Read(stream);
    g_readDepth--;
    Values = new RegValueList;
    Values->Read(stream);
}

RegKeyCopy::~RegKeyCopy()
{
    Free(Subkeys);
    Free(Values);
    StrRelease(Name);
}

void RegKeyCopy::Store(Stream& stream) const
{
    WriteRegKeyHead(stream, Name, State);
    Subkeys->Store(stream);
    Values->Store(stream);
}

RegKeyCopy* RegKeyCopy::Clone() const
{
    RegKeyCopy* clone = new RegKeyCopy(Name, Subkeys->NewList(), Values->NewList());
    clone->State = State;
    for (ListNode* node = Subkeys->Next; node != Subkeys; node = node->Next)
        clone->Subkeys->Add(static_cast<RegKeyCopy*>(node)->Clone());
    for (ListNode* node = Values->Next; node != Values; node = node->Next)
        clone->Values->Add(static_cast<RegValueCopy*>(node)->Clone());
    return clone;
}

uint32_t RegKeyCopy::StoredSize() const
{
    uint32_t subkeys = 4, values = 4;
    for (ListNode* node = Subkeys->Next; node != Subkeys; node = node->Next)
        subkeys += static_cast<RegKeyCopy*>(node)->StoredSize();
    for (ListNode* node = Values->Next; node != Values; node = node->Next)
        values += static_cast<RegValueCopy*>(node)->StoredSize();
    return (uint32_t)NameLength(Name) + 2 + subkeys + values;
}

void RegKeyCopy::ForEach(RegCopyCallback callback, uint32_t mask, void* argument)
{
    callback(this, nullptr, argument);
    // The next node is taken first: a callback may unlink what it is given.
    for (ListNode* node = Values->Next; node != Values;) {
        ListNode* next = node->Next;
        static_cast<RegValueCopy*>(node)->ForEach(callback, mask, argument);
        node = next;
    }
    for (ListNode* node = Subkeys->Next; node != Subkeys;) {
        ListNode* next = node->Next;
        static_cast<RegKeyCopy*>(node)->ForEach(callback, mask, argument);
        node = next;
    }
}

void RegKeyCopy::SetState(uint8_t state)
{
    State = state;
    for (ListNode* node = Subkeys->Next; node != Subkeys; node = node->Next)
        static_cast<RegKeyCopy*>(node)->SetState(state);
    for (ListNode* node = Values->Next; node != Values; node = node->Next)
        static_cast<RegValueCopy*>(node)->SetState(state);
}

// ---- Capture -------------------------------------------------------------------------------

// Every subkey of the open key into target, read until the registry says the list has ended:
// a key that another program adds meanwhile is taken too. Only a name too long for the buffer
// is passed over; any other failure ends the enumeration, which would otherwise fail at every
// index for ever (a key deleted under us, for one).
static void CaptureSubkeys(RegKeyList* target, HKEY handle, const char* parentName, uint32_t mask)
{
    for (DWORD index = 0;; index++) {
        char name[MaxPath];
        LONG result = RegEnumKeyA(handle, index, name, sizeof(name));
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (!target->AcceptSubkey(parentName, name))
            continue;
        RegKeyCopy* copy = CaptureSubkey(target, handle, name, mask);
        if (copy != nullptr && !target->AcceptKey(parentName, copy))
            Free(copy);
    }
}

// Value data up to this size come with the value's first enumeration.
static const DWORD kValueScratch = 4096;

// Every value of the open key, of the types in mask, into the key's list; read to the end of
// the list, as the subkeys are.
static void CaptureValues(RegKeyList* holder, RegKeyCopy* key, HKEY handle, uint32_t mask)
{
    if (mask == 0)
        return;
    uint8_t scratch[kValueScratch];
    for (DWORD index = 0;; index++) {
        char name[MaxPath];
        DWORD nameLength = sizeof(name);
        DWORD type = 0, size = sizeof(scratch);
        // Most values fit the scratch buffer: one call each, where asking for the size first
        // would take two.
        LONG result = RegEnumValueA(handle, index, name, &nameLength, nullptr, &type, scratch, &size);
        bool fetched = result == ERROR_SUCCESS;
        if (result == ERROR_MORE_DATA) {
            // Larger data, or a name too long for the buffer: ask for the size alone.
            nameLength = sizeof(name);
            size = 0;
            result = RegEnumValueA(handle, index, name, &nameLength, nullptr, &type, nullptr, &size);
            if (result == ERROR_MORE_DATA)
                continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        if (!TypeInMask(type, mask))
            continue;
        uint8_t* data = nullptr;
        if (size > 0) {
            data = (uint8_t*)GeneralAllocate(size);
            if (fetched) {
                memcpy(data, scratch, size);
            } else {
                // Zeroed, and the size kept: a value that changed between the two calls
                // never makes the copy claim more than its buffer holds.
                memset(data, 0, size);
                nameLength = sizeof(name);
                DWORD filled = size;
                RegEnumValueA(handle, index, name, &nameLength, nullptr, nullptr, data, &filled);
            }
        }
        if (holder->AcceptValue(key, name, data, (int32_t)size, type))
            key->Values->Add(new RegValueCopy(name, type, (int32_t)size, data));
        else
            GeneralRelease(data);
    }
}

// The open key's subkeys (into the key's own list) and then its values; holder's hooks
// decide what the values take.
static void CaptureContents(RegKeyList* holder, RegKeyCopy* key, HKEY handle, const char* name,
                            uint32_t mask)
{
    CaptureSubkeys(key->Subkeys, handle, name, mask);
    CaptureValues(holder, key, handle, mask);
}

RegKeyCopy* CaptureTopLevelKey(RegKeyList* list, HKEY root, const char* rootName, uint32_t mask)
{
    RegKeyCopy* key = new RegKeyCopy(rootName, list->NewList(), new RegValueList);
    list->Add(key);
    CaptureContents(list, key, root, rootName, mask);
    return key;
}

RegKeyCopy* CaptureSubkey(RegKeyList* list, HKEY parent, const char* name, uint32_t mask)
{
    HKEY handle;
    if (RegOpenKeyExA(parent, name, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return nullptr;
    RegKeyCopy* key = new RegKeyCopy(name, list->NewList(), new RegValueList);
    list->Add(key);
    CaptureContents(list, key, handle, name, mask);
    RegCloseKey(handle);
    return key;
}

void RegKeyCopy::Recapture(HKEY handle, uint32_t mask)
{
    Subkeys->DeleteAll();
    Values->DeleteAll();
    CaptureContents(Subkeys, this, handle, Name, mask);
}

// parentPath, a backslash and name, or name alone under an empty path; from the general
// allocator.
static char* JoinPath(const char* parentPath, const char* name)
{
    size_t parentLength = NameLength(parentPath);
    size_t nameLength = NameLength(name);
    char* path = (char*)GeneralAllocate(parentLength + nameLength + 2);
    char* end = path;
    if (parentLength != 0) {
        end = StrCopyEnd(end, parentPath);
        *end++ = '\\';
    }
    memcpy(end, name != nullptr ? name : "", nameLength + 1);
    return path;
}

bool RegKeyCopy::Reload(HKEY parent, const char* parentPath, uint32_t mask)
{
    char* path = JoinPath(parentPath, Name);
    RegKeyList fresh;
    RegKeyCopy* captured = CaptureSubkey(&fresh, parent, path, mask);
    GeneralRelease(path);
    if (captured == nullptr)
        return false;
    RegKeyList* subkeys = Subkeys;
    RegValueList* values = Values;
    Subkeys = captured->Subkeys;
    Values = captured->Values;
    captured->Subkeys = subkeys;
    captured->Values = values;
    return true; // fresh goes with the old lists
}

// ---- Values --------------------------------------------------------------------------------

RegValueCopy::RegValueCopy(const char* name, uint32_t type, int32_t size, uint8_t* data)
    : Name(StrDuplicate(name)), State(RegStateRemove), Type(type), Size(data != nullptr ? size : 0),
      Data(data)
{
}

RegValueCopy::RegValueCopy(Stream& stream)
    : Name(nullptr), State(RegStateRemove), Type(0), Size(0), Data(nullptr)
{
    StoredRegValueFields fields;
    ReadRegValueHead(stream, &Name, &fields);
    State = fields.State;
    Type = fields.Type;
    Size = fields.Size;
    if (stream.Status != StreamOk || Size == 0)
        return;
    if (Size < 0) {
        stream.Error(StreamReadError, StreamInfoBadData);
        Size = 0;
        return;
    }
    if ((uint32_t)Size > kSmallData && !stream.CanHold((uint32_t)Size)) {
        Size = 0;
        return;
    }
    Data = (uint8_t*)GeneralAllocate((size_t)Size);
    stream.Read(Data, (uint32_t)Size);
}

RegValueCopy::~RegValueCopy()
{
    GeneralRelease(Data);
    StrRelease(Name);
}

void RegValueCopy::Store(Stream& stream) const
{
    WriteRegValueHead(stream, Name, {State, Type, Size});
    if (Data != nullptr && Size > 0)
        stream.Write(Data, (uint32_t)Size);
}

void RegValueCopy::TakeContents(uint32_t type, int32_t size, uint8_t* data)
{
    GeneralRelease(Data);
    Type = type;
    Data = data;
    Size = data != nullptr ? size : 0;
}

RegValueCopy* RegValueCopy::Clone() const
{
    RegValueCopy* clone = new RegValueCopy(Name, Type, Size, CopyData(Data, Size));
    clone->State = State;
    return clone;
}

uint32_t RegValueCopy::StoredSize() const
{
    return (uint32_t)NameLength(Name) + 2 + 4 + 4 + (uint32_t)Size;
}

void RegValueCopy::ForEach(RegCopyCallback callback, uint32_t mask, void* argument)
{
    if (TypeInMask(Type, mask))
        callback(nullptr, this, argument);
}

void RegValueCopy::SetState(uint8_t state)
{
    State = state;
}

bool RegValueCopy::Reload(HKEY parent, const char* keyPath)
{
    HKEY handle;
    if (RegOpenKeyExA(parent, keyPath, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExA(handle, Name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        uint8_t* data = nullptr;
        if (size > 0) {
            data = (uint8_t*)GeneralAllocate(size);
            DWORD filled = size;
            if (RegQueryValueExA(handle, Name, nullptr, &type, data, &filled) != ERROR_SUCCESS
                || filled > size) {
                GeneralRelease(data);
                data = nullptr;
                ok = false;
            } else {
                size = filled;
            }
        }
        TakeContents(type, (int32_t)size, data);
    }
    RegCloseKey(handle);
    return ok;
}
