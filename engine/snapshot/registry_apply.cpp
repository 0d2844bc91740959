// Writing a registry copy back (Apply), turning it into its opposite (Invert) and dropping
// what already holds (Prune). Each leaves the states with which a second Apply undoes the
// first; items that end in state 3 leave their lists.

#include "registry_copy.h"

#include <string.h>

#include "support/memory.h"
#include "support/paths.h"
#include "support/strings.h"

namespace {

// Walks a tree of key copies alongside the live registry and moves the copies from state to state.
// The list functions run one operation over a list and then free the items that ended in
// RegStateDone. A key's operation opens its key, passes the handle to the list functions where it
// descends into subkeys and values, and settles its own state after them, since that can depend on
// what stayed in the lists. Apply writes to the registry, while Invert and Prune read it and
// change just the copy. A null parent marks a top-level list.
enum OpenResult { KeyOpened, KeyNotOpened, KeyNotTopLevel };

// A key's handle for an operation: a top-level key (parent 0) by its root's name, without
// opening anything; otherwise parent\name opened with full access.
struct KeyHandle {
    HKEY Handle = nullptr;
    bool Owned = false; // opened here, closed by Close

    // With a null parent the name must match one of the three roots, in any letter case; a null
    // name matches none. Owned stays false for a root, so Close leaves the predefined handle
    // alone.
    OpenResult Open(HKEY parent, const char* name)
    {
        if (parent == nullptr) {
            static const struct {
                const char* Name;
                HKEY Root;
            } kRoots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                          {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                          {"HKEY_USERS", HKEY_USERS}};
            for (const auto& root : kRoots) {
                if (name != nullptr && StrCompareNoCase(name, root.Name) == 0) {
                    Handle = root.Root;
                    return KeyOpened;
                }
            }
            return KeyNotTopLevel;
        }
        if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &Handle) != ERROR_SUCCESS)
            return KeyNotOpened;
        Owned = true;
        return KeyOpened;
    }

    void Close()
    {
        if (Owned)
            RegCloseKey(Handle);
        // Makes a second Close do nothing: RegKeyCopy::Apply closes the key before deleting it and
        // calls Close again at its end.
        Owned = false;
        Handle = nullptr;
    }
};

// The value as the registry holds it now, compared with the copy.
struct CurrentValue {
    bool Exists = false;
    bool Same = false;
    DWORD Type = 0;
    DWORD Size = 0;
    uint8_t* Data = nullptr; // the copy's to take, or released by Release

    // Asks for the size first, then fetches into a buffer of that size. If either query fails,
    // Exists and Same stay false and the value counts as absent.
    void Read(HKEY key, const RegValueCopy* value)
    {
        DWORD size = 4096;
        if (RegQueryValueExA(key, value->Name, nullptr, &Type, nullptr, &size) != ERROR_SUCCESS)
            return;
        Data = (uint8_t*)GeneralAllocate(size != 0 ? size : 1);
        DWORD filled = size;
        if (RegQueryValueExA(key, value->Name, nullptr, &Type, Data, &filled) != ERROR_SUCCESS
            || filled > size) {
            Release();
            return;
        }
        Exists = true;
        Size = filled;
        // The sizes are compared as 64-bit numbers, so a DWORD above the int32_t range cannot
        // equal a negative Size. For 0 bytes memcmp is skipped, because the copy's Data may then
        // be null.
        Same = Type == value->Type && (int64_t)Size == value->Size
            && (Size == 0 || memcmp(Data, value->Data, Size) == 0);
    }

    // Hands the data to the copy (none for 0 bytes).
    void GiveTo(RegValueCopy* value)
    {
        if (Size == 0) {
            GeneralRelease(Data);
            Data = nullptr;
        }
        value->TakeContents(Type, (int32_t)Size, Data);
        // The copy owns the buffer now; left set, it would be freed again by the caller's Release.
        Data = nullptr;
    }

    void Release()
    {
        GeneralRelease(Data);
        Data = nullptr;
    }
};

// Deletes parent\name with everything below it. Windows 95 deletes a whole subtree with one
// RegDeleteKey; the Windows NT family deletes only keys without subkeys.
bool DeleteKeyTree(HKEY parent, const char* name)
{
    HKEY handle;
    if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS) {
        char subkey[MaxPath];
        // Index 0 is asked for each time because a deletion moves the rest down: of A, B and C,
        // deleting A makes B the first. A subkey that cannot be deleted ends the loop, as index 0
        // would keep returning it.
        while (RegEnumKeyA(handle, 0, subkey, sizeof(subkey)) == ERROR_SUCCESS) {
            if (!DeleteKeyTree(handle, subkey))
                break;
        }
        RegCloseKey(handle);
    }
    return RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}

bool ListsAreEmpty(const RegKeyCopy* key)
{
    return LinkedList::IsEmpty(key->Subkeys) && LinkedList::IsEmpty(key->Values);
}

// The list is a ring closed by the list object itself, so meeting it again ends a pass. Items are
// dropped in a second pass, once the operation has run on all of them.
template <class Copy, class Handle>
void ForEachThenDrop(LinkedList* list, Handle handle, void (Copy::*operation)(Handle))
{
    for (ListNode* node = list->Next; node != list; node = node->Next)
        (static_cast<Copy*>(node)->*operation)(handle);
    for (ListNode* node = list->Next; node != list;) {
        // Taken before Free, after which node must not be read.
        ListNode* next = node->Next;
        if (static_cast<Copy*>(node)->State == RegStateDone)
            Free(node);
        node = next;
    }
}

} // namespace

void ApplyKeys(RegKeyList* list, HKEY parent)
{
    ForEachThenDrop<RegKeyCopy, HKEY>(list, parent, &RegKeyCopy::Apply);
}

void InvertKeys(RegKeyList* list, HKEY parent)
{
    ForEachThenDrop<RegKeyCopy, HKEY>(list, parent, &RegKeyCopy::Invert);
}

void PruneKeys(RegKeyList* list, HKEY parent)
{
    ForEachThenDrop<RegKeyCopy, HKEY>(list, parent, &RegKeyCopy::Prune);
}

void ApplyValues(RegValueList* list, HKEY key)
{
    ForEachThenDrop<RegValueCopy, HKEY>(list, key, &RegValueCopy::Apply);
}

void InvertValues(RegValueList* list, HKEY key)
{
    ForEachThenDrop<RegValueCopy, HKEY>(list, key, &RegValueCopy::Invert);
}

void PruneValues(RegValueList* list, HKEY key)
{
    ForEachThenDrop<RegValueCopy, HKEY>(list, key, &RegValueCopy::Prune);
}

// ---- Keys --------------------------------------------------------------------------------

void RegKeyCopy::Apply(HKEY parent)
{
    KeyHandle key;
    bool created = false;
    OpenResult opened = key.Open(parent, Name);
    if (opened == KeyNotTopLevel) {
        State = RegStateDone;
        return;
    }
    if (opened == KeyNotOpened) {
        DWORD disposition = 0;
        if (State == RegStateRemove
            || RegCreateKeyExA(parent, Name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &key.Handle, &disposition) != ERROR_SUCCESS) {
            State = RegStateDone;
            return;
        }
        key.Owned = true;
        // RegCreateKeyExA also succeeds by opening a key that already exists. Just a key that is
        // new here may become RegStateRemove below, or the next Apply would delete a key that was
        // there before.
        created = disposition == REG_CREATED_NEW_KEY;
    }

    switch (State) {
    case RegStateRemove:
        // Take what is there now, so that the copy can put it back.
        Recapture(key.Handle, SnapshotTypeMask);
        key.Close();
        if (parent != nullptr) // a root is never deleted
            DeleteKeyTree(parent, Name);
        // Recapture builds its copies in RegStateRemove, so the state is set through the whole
        // subtree for the next Apply to create it again.
        SetState(RegStateCreate);
        break;
    case RegStateCreate:
    case RegStateSet:
        ApplyKeys(Subkeys, key.Handle);
        ApplyValues(Values, key.Handle);
        // A new key is undone by removing it whole. In a key that existed, the items left in the
        // lists are the changes to undo; with none left, the key has no more work.
        State = created ? RegStateRemove : ListsAreEmpty(this) ? RegStateDone : RegStateSet;
        break;
    default:
        break;
    }
    key.Close();
}

void RegKeyCopy::Invert(HKEY parent)
{
    KeyHandle key;
    OpenResult opened = key.Open(parent, Name);
    if (opened == KeyNotTopLevel) {
        State = RegStateDone;
        return;
    }
    if (opened == KeyNotOpened) {
        // Removing a missing key changes nothing, so there is nothing to undo. In the other states
        // Apply would create the key, and the opposite is to remove it with everything below.
        if (State == RegStateRemove)
            State = RegStateDone;
        else
            SetState(RegStateRemove);
        return;
    }
    switch (State) {
    case RegStateRemove:
        // The present contents replace the copy's lists, because they are what a removal would
        // lose.
        Recapture(key.Handle, SnapshotTypeMask);
        SetState(RegStateCreate);
        break;
    case RegStateCreate:
    case RegStateSet:
        InvertKeys(Subkeys, key.Handle);
        InvertValues(Values, key.Handle);
        if (State == RegStateCreate)
            State = RegStateRemove;
        break;
    default:
        break;
    }
    key.Close();
}

void RegKeyCopy::Prune(HKEY parent)
{
    KeyHandle key;
    OpenResult opened = key.Open(parent, Name);
    if (opened == KeyNotTopLevel) {
        State = RegStateDone;
        return;
    }
    if (opened == KeyNotOpened) {
        if (State != RegStateCreate)
            State = RegStateDone;
        return;
    }
    PruneKeys(Subkeys, key.Handle);
    PruneValues(Values, key.Handle);
    key.Close();
    // A key still to be removed stays even with empty lists, since the key itself is there.
    if (State != RegStateRemove && ListsAreEmpty(this))
        State = RegStateDone;
}

// ---- Values ------------------------------------------------------------------------------

void RegValueCopy::Apply(HKEY key)
{
    CurrentValue current;
    current.Read(key, this);
    // The registry already holds this value, so there is nothing to write or to undo.
    if (current.Exists && current.Same && State != RegStateRemove) {
        State = RegStateDone;
        current.Release();
        return;
    }
    switch (State) {
    case RegStateRemove:
        if (RegDeleteValueA(key, Name) != ERROR_SUCCESS) {
            State = RegStateDone;
        } else if (current.Exists && !current.Same) {
            // What was deleted differs from the copy, so the copy takes it over for the next Apply
            // to write back.
            current.GiveTo(this);
            State = RegStateSet;
        } else {
            State = RegStateCreate;
        }
        break;
    case RegStateCreate:
    case RegStateSet:
        if (RegSetValueExA(key, Name, 0, Type, Data, (DWORD)Size) != ERROR_SUCCESS) {
            State = RegStateDone;
        } else if (current.Exists && ((Name != nullptr && Name[0] != 0) || current.Size > 0)) {
            // Copy and registry trade contents: if the registry held "1" and the copy "2", the
            // registry now has "2" and the copy "1", and a second Apply swaps them back.
            current.GiveTo(this);
            State = RegStateSet;
        } else {
            // There was no value before, or just an unnamed one of 0 bytes, so deleting it is the
            // way back.
            State = RegStateRemove;
        }
        break;
    default:
        break;
    }
    current.Release();
}

void RegValueCopy::Invert(HKEY key)
{
    CurrentValue current;
    current.Read(key, this);
    bool exists = current.Exists, same = current.Same;
    if (exists && !same)
        current.GiveTo(this);
    current.Release();
    switch (State) {
    case RegStateRemove:
        State = exists ? RegStateCreate : RegStateDone;
        break;
    case RegStateCreate:
        State = exists ? RegStateDone : RegStateRemove;
        break;
    case RegStateSet:
        // Apply would find the same contents and change nothing, so no opposite is needed.
        if (same)
            State = RegStateDone;
        break;
    default:
        break;
    }
}

void RegValueCopy::Prune(HKEY key)
{
    CurrentValue current;
    current.Read(key, this);
    current.Release();
    // Release frees the data but leaves Exists and Same valid. An existing value is done when it
    // equals the copy and is not to be removed; a missing one is done when removal was all that
    // was wanted.
    if (current.Exists ? current.Same && State != RegStateRemove : State == RegStateRemove)
        State = RegStateDone;
}
