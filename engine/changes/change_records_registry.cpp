// Registry trees of change records: keys (227), values (225) and changed values (226).

#include "change_record_reports.h"
#include "objects/collection.h"
#include "support/memory.h"
#include "support/strings.h"

static HKEY ResolveRootKey(const char* name)
{
    if (name != nullptr && StrCompareNoCase(name, "HKEY_LOCAL_MACHINE") == 0)
        return HKEY_LOCAL_MACHINE;
    return HKEY_CURRENT_USER;
}

static const char* NameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}

// A key name has at most 255 characters.
enum { MaxKeyName = 256 };

static StringCollection* ReadSubkeyNames(HKEY key)
{
    StringCollection* names = new StringCollection(16, 16);
    char name[MaxKeyName + 1];
    for (DWORD index = 0;; index++) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        char* copy = StrDuplicate(name);
        int32_t at;
        if (copy != nullptr && !names->Search(copy, &at))
            names->AtInsert(at, copy);
        else
            StrRelease(copy);
    }
    return names;
}

// The value's current data; false when it cannot be read.
static bool ReadValue(HKEY key, const char* name, ValueData* value)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The value may grow between the two calls: try again with the new size.
    for (int attempt = 0; attempt < 4; attempt++) {
        uint8_t* data = size != 0 ? (uint8_t*)GeneralAllocate(size) : nullptr;
        DWORD got = size;
        LONG result = RegQueryValueExA(key, name, nullptr, &type, data, &got);
        if (result == ERROR_SUCCESS) {
            value->Take(type, got, data);
            return true;
        }
        GeneralRelease(data);
        if (result != ERROR_MORE_DATA)
            return false;
        size = got;
    }
    return false;
}

// The value's current data when it reads and differs from stored; false (nothing kept)
// otherwise.
static bool ReadChangedValue(HKEY key, const char* name, const ValueData& stored,
                             ValueData* current)
{
    if (!ReadValue(key, name, current))
        return false;
    if (current->Equals(stored)) {
        current->Release();
        return false;
    }
    return true;
}

static bool ValueExists(HKEY key, const char* name)
{
    DWORD type;
    DWORD size;
    return key != nullptr
           && RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

void RegKeyRecord::ReadFresh(HKEY key)
{
    Children.DeleteAll();
    char name[MaxKeyName + 1];
    for (DWORD index = 0;; index++) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        RegKeyRecord* subkey = new RegKeyRecord(name, ChangeExtra);
        HKEY handle;
        if (RegOpenKeyExA(key, name, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &handle)
            == ERROR_SUCCESS) {
            subkey->ReadFresh(handle);
            RegCloseKey(handle);
        }
        Children.AddFirst(subkey);
    }

    DWORD longestName = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longestName, nullptr, nullptr, nullptr)
        != ERROR_SUCCESS)
        return;
    DWORD nameSize = longestName + 1;
    char* valueName = (char*)HeapAllocate(nameSize);
    for (DWORD index = 0;; index++) {
        DWORD length = nameSize;
        if (RegEnumValueA(key, index, valueName, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        ValueData data = {};
        if (!ReadValue(key, valueName, &data))
            continue;
        Children.AddFirst(
            new RegValueRecord(valueName, ChangeExtra, data.Type, data.Size, data.Data));
    }
    HeapRelease(valueName);
}

static void UpdateChildren(ChangeList& children, ChangeUpdateContext* context)
{
    for (ChangeRecord* child = children.First(); child != nullptr;) {
        ChangeRecord* next = children.After(child);
        child->Update(context);
        child = next;
    }
}

void RegKeyRecord::Update(ChangeUpdateContext* context)
{
    if (context == nullptr) {
        HKEY root = ResolveRootKey(Name);
        ChangeUpdateContext own = {};
        own.Key = root;
        own.Names = ReadSubkeyNames(root);
        UpdateChildren(Children, &own);
        ::Free(own.Names);
        State = StateFromChildren();
        return;
    }

    HKEY key = nullptr;
    bool exists = Name != nullptr && context->Names != nullptr
                  && context->Names->Contains(Name)
                  && RegOpenKeyExA(context->Key, Name, 0,
                                   KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key)
                         == ERROR_SUCCESS;
    if (!exists)
        key = nullptr;

    if (State == ChangeMissing) {
        if (exists) {
            ReadFresh(key);
            State = ChangeExtra;
        } else {
            State = ChangeDone;
        }
    } else {
        ChangeUpdateContext own = {};
        own.Key = key;
        own.Names = exists ? ReadSubkeyNames(key) : nullptr;
        UpdateChildren(Children, &own);
        ::Free(own.Names);
        if (State == ChangeExtra) {
            State = !exists ? (uint8_t)ChangeMissing : StateFromChildren();
        } else if (Children.AllDone()) {
            State = ChangeDone;
        } else if (!exists) {
            State = ChangeMissing;
        }
    }
    if (key != nullptr)
        RegCloseKey(key);
}

static void ApplyChildren(ChangeList& children, ChangeContext& context, HKEY key, size_t length)
{
    for (ChangeRecord* child = children.First(); child != nullptr;) {
        ChangeRecord* next = children.After(child);
        context.Path[length] = 0;
        context.Key = key;
        child->Apply(context);
        child = next;
    }
}

void RegKeyRecord::Apply(ChangeContext& context)
{
    if (context.Path[0] == 0) {
        StrCopyMax(context.Path, NameOrEmpty(Name), MaxPath - 1);
        ApplyChildren(Children, context, ResolveRootKey(Name), StrLength(context.Path));
        context.Path[0] = 0;
        State = StateFromChildren();
        return;
    }

    HKEY parent = context.Key;
    size_t parentLength = StrLength(context.Path);
    if (!AppendPathComponent(context.Path, Name)) {
        State = ChangeDone;
        return;
    }
    size_t length = StrLength(context.Path);
    HKEY key;
    if (State == ChangeMissing) {
        DWORD disposition;
        if (RegCreateKeyExA(parent, NameOrEmpty(Name), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, &disposition)
            != ERROR_SUCCESS) {
            ReportRegistryError(context, IDS_CHANGE_CREATING, context.Path, nullptr);
            State = ChangeDone;
        } else {
            ReportRegistryStep(context, IDS_CHANGE_CREATED, false, context.Path);
            ApplyChildren(Children, context, key, length);
            RegCloseKey(key);
        }
    } else if (State == ChangeExtra || State == ChangeChanged) {
        if (RegOpenKeyExA(parent, NameOrEmpty(Name), 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
            ReportRegistryError(context, IDS_CHANGE_OPENING, context.Path, nullptr);
            State = ChangeDone;
        } else {
            ApplyChildren(Children, context, key, length);
            RegCloseKey(key);
            context.Path[length] = 0;
            if (State == ChangeExtra) {
                if (RegDeleteKeyA(parent, NameOrEmpty(Name)) == ERROR_SUCCESS) {
                    ReportRegistryStep(context, IDS_CHANGE_DELETED, false, context.Path);
                } else {
                    if (!Children.AnyDone())
                        ReportRegistryError(context, IDS_CHANGE_DELETING, context.Path, nullptr);
                    State = StateFromChildren();
                }
            } else if (Children.AllDone()) {
                State = ChangeDone;
            }
        }
    }
    context.Path[parentLength] = 0;
    context.Key = parent;
}

enum { MaxValueSubject = 384 };

void RegValueRecord::Apply(ChangeContext& context)
{
    if (State == ChangeDone)
        return;
    const char* name = NameOrEmpty(Name);
    char text[MaxValueText + 1];
    char subject[MaxValueSubject + 1];
    StrCopyMax(subject, context.Path, MaxValueSubject);
    StrAppendMax(subject, "\\", MaxValueSubject);
    StrAppendMax(subject, ValueText(text), MaxValueSubject);

    if (State == ChangeMissing || State == ChangeChanged) {
        if (RegSetValueExA(context.Key, Name, 0, Value.Type, Value.Data, Value.Size)
            == ERROR_SUCCESS) {
            ReportRegistryStep(context,
                               State == ChangeMissing ? IDS_CHANGE_CREATED : IDS_CHANGE_RESTORED,
                               true, subject);
        } else {
            ReportRegistryError(context, IDS_CHANGE_WRITING, context.Path, name);
            State = ChangeDone;
        }
    } else if (RegDeleteValueA(context.Key, Name) == ERROR_SUCCESS) {
        ReportRegistryStep(context, IDS_CHANGE_DELETED, true, subject);
    } else {
        ReportRegistryError(context, IDS_CHANGE_DELETING, context.Path, name);
        State = ChangeDone;
    }
}

void RegValueRecord::Update(ChangeUpdateContext* context)
{
    HKEY key = context != nullptr ? context->Key : nullptr;
    bool exists = ValueExists(key, Name);
    if (State == ChangeMissing) {
        State = exists ? ChangeExtra : ChangeDone;
        return;
    }
    if (!exists) {
        State = ChangeMissing;
        return;
    }
    ValueData current = {};
    if (!ReadChangedValue(key, Name, Value, &current)) {
        State = ChangeDone;
        return;
    }
    ChangedRegValueRecord* changed = new ChangedRegValueRecord(Name, ChangeChanged, Value, current);
    Value = ValueData{}; // the new record took the buffer
    ReplaceBy(changed);
}

void ChangedRegValueRecord::Update(ChangeUpdateContext* context)
{
    HKEY key = context != nullptr ? context->Key : nullptr;
    if (!ValueExists(key, Name)) {
        RegValueRecord* missing =
            new RegValueRecord(Name, ChangeMissing, Other.Type, Other.Size, Other.Data);
        Other = ValueData{};
        ReplaceBy(missing);
        return;
    }
    ValueData current = {};
    if (!ReadChangedValue(key, Name, Other, &current)) {
        State = ChangeDone;
        return;
    }
    Value.Release();
    Value = Other;
    Other = current;
}
