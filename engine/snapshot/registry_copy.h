// The registry snapshot: an in-memory copy of whole registry trees, stored as the .REG
// section of the state store. Each key and value carries a state that says what writing it
// back (Apply) will do; Apply, Invert and Prune work with those states against the live
// registry. The installation only captures, stores and frees. The stored form, the type ids
// and the states are in formats/statestore/state_store_format.h.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "formats/statestore/state_store_format.h"
#include "objects/linked_list.h"

class Stream;
class RegKeyCopy;
class RegValueCopy;

// A value of registry type t is taken when bit (t - 1) mod 32 of the mask is set.
enum : uint32_t { SnapshotTypeMask = 0xFFF }; // types 1 to 12
bool TypeInMask(uint32_t type, uint32_t mask);

// ForEach's callback: (key, null) for a key, (null, value) for a value.
typedef void (*RegCopyCallback)(RegKeyCopy* key, RegValueCopy* value, void* argument);

class RegValueList : public LinkedList {
public:
    RegValueList() = default;

    // Slots after LinkedList's Add: 3 PutItem, 4 GetItem, 5 NewList.
    void PutItem(Stream& stream, ListNode* node) const override; // the value, no type id
    ListNode* GetItem(Stream& stream) override;                   // a new RegValueCopy
    virtual RegValueList* NewList();

    // Reads count and values, appending each; stops at the first stream error.
    void Read(Stream& stream) { Load(stream); }
};

// A list of keys, and the hooks that decide what a capture into it takes: all three take
// everything here; a derived list may narrow a capture.
class RegKeyList : public LinkedList {
public:
    RegKeyList() = default;

    void PutItem(Stream& stream, ListNode* node) const override; // the key, no type id
    ListNode* GetItem(Stream& stream) override;                   // a new RegKeyCopy
    virtual RegKeyList* NewList();                                // slot 5
    virtual bool AcceptSubkey(const char* parentName, const char* subkeyName);
    virtual bool AcceptKey(const char* parentName, RegKeyCopy* key);
    virtual bool AcceptValue(RegKeyCopy* key, const char* valueName, const uint8_t* data,
                             int32_t size, uint32_t type);

    void Read(Stream& stream) { Load(stream); }
};

class RegKeyCopy : public ListNode {
public:
    char* Name;            // one path component, or the root's name for a top-level key
    uint8_t State;         // RegCopyState
    RegKeyList* Subkeys;   // owned, never null
    RegValueList* Values;  // owned, never null

    // Takes the two lists.
    RegKeyCopy(const char* name, RegKeyList* subkeys, RegValueList* values);
    // Keys nested deeper than a registry's 512 levels put the stream in error
    // (StreamInfoBadData) and read no further.
    explicit RegKeyCopy(Stream& stream); // subkeys in a plain RegKeyList
    // Subkeys in a list made by owner's NewList.
    RegKeyCopy(Stream& stream, RegKeyList* owner);
    ~RegKeyCopy() override; // both lists, the name; unlinks

    // Slots after ListNode's two. A parent handle of 0 means a top-level key, resolved by
    // its name ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS", any letter case).
    // Captures parent\parentPath\Name again and takes its lists; false when it cannot.
    virtual bool Reload(HKEY parent, const char* parentPath, uint32_t mask);
    virtual void Apply(HKEY parent);
    virtual void Invert(HKEY parent); // only the copy changes
    virtual void Prune(HKEY parent);  // drops what already holds
    virtual RegKeyCopy* Clone() const;
    // Slot 7, Size: the stored bytes without the state bytes.
    virtual uint32_t StoredSize() const;
    virtual void ForEach(RegCopyCallback callback, uint32_t mask, void* argument);
    virtual void SetState(uint8_t state); // the whole subtree

    void Store(Stream& stream) const;

    // Empties both lists and captures the open key's subkeys and values into them.
    void Recapture(HKEY handle, uint32_t mask);
};

class RegValueCopy : public ListNode {
public:
    char* Name;     // null or "" for the key's default value
    uint8_t State;  // RegCopyState
    uint32_t Type;  // REG_SZ, REG_BINARY, ...
    int32_t Size;   // bytes of Data
    uint8_t* Data;  // exactly Size bytes from the general allocator; null when Size is 0

    // Takes data.
    RegValueCopy(const char* name, uint32_t type, int32_t size, uint8_t* data);
    // A size that cannot be (below 0, or beyond the rest of the stream) puts the stream in
    // error (StreamInfoBadData) and reads no data.
    explicit RegValueCopy(Stream& stream);
    ~RegValueCopy() override;

    // Reads the value again from parent\keyPath; false (the copy unchanged, or without data
    // when only the data could not be read) when it cannot.
    virtual bool Reload(HKEY parent, const char* keyPath);
    virtual void Apply(HKEY key);
    virtual void Invert(HKEY key);
    virtual void Prune(HKEY key);
    virtual RegValueCopy* Clone() const;
    virtual uint32_t StoredSize() const; // (name length + 2) + 4 + 4 + Size
    virtual void ForEach(RegCopyCallback callback, uint32_t mask, void* argument);
    virtual void SetState(uint8_t state);

    void Store(Stream& stream) const;
    // Replaces the stored contents; takes data.
    void TakeContents(uint32_t type, int32_t size, uint8_t* data);
};

// Capture: a new key with state 0 appended to list, holding the key's subkeys (in lists made
// by list's NewList) and its values of the types in mask, in the registry's order. A
// top-level key is named rootName and its root handle is neither opened nor closed; a
// subkey (name may be a path below parent) that cannot be opened for reading gives null.
RegKeyCopy* CaptureTopLevelKey(RegKeyList* list, HKEY root, const char* rootName, uint32_t mask);
RegKeyCopy* CaptureSubkey(RegKeyList* list, HKEY parent, const char* name, uint32_t mask);

// The list-wide operations: every item in list order, then every item now in state 3 goes.
void ApplyKeys(RegKeyList* list, HKEY parent);
void InvertKeys(RegKeyList* list, HKEY parent);
void PruneKeys(RegKeyList* list, HKEY parent);
void ApplyValues(RegValueList* list, HKEY key);
void InvertValues(RegValueList* list, HKEY key);
void PruneValues(RegValueList* list, HKEY key);

// Registers the types 500 and 501 once per process.
void RegisterRegistryCopyTypes();
