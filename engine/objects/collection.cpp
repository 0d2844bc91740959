// Collections of item pointers and the string containers built on them.

#include "collection.h"

#include <string.h>

#include "stream.h"
#include "support/memory.h"
#include "support/runtime.h"
#include "support/strings.h"

// Keeps untyped item pointers in a growable array and loads, stores and releases them through
// virtual methods. Slots from Count up to Limit are spare room and hold nothing valid. FreeItem,
// GetItem and PutItem decide what an item is: an Object by default, an owned string in the two
// string containers. SortedCollection orders items by Compare over KeyOf, and its Search serves
// both insertion and lookup. ObjectStack stands apart and links its objects through a field inside
// them.
Collection::Collection() : Items(nullptr), Count(0), Limit(0), Delta(0)
{
}

Collection::Collection(int32_t limit, int32_t delta) : Collection()
{
    Delta = delta;
    SetLimit(limit);
}

Collection::Collection(Stream& stream) : Collection()
{
    // Virtual calls made here reach Collection's own GetItem, as the derived part does not exist
    // yet; a class with other items calls Load from its own constructor.
    Load(stream);
}

Collection::~Collection()
{
    // By now a derived class's FreeItem is out of reach, so the string containers empty themselves
    // in their own destructors. Count is then 0, which lets SetLimit(0) drop the array.
    FreeAll();
    SetLimit(0);
}

static bool StoredCountIsPossible(uint32_t value)
{
    return value <= MaxCollectionSize;
}

void Collection::Load(Stream& stream)
{
    uint32_t count = stream.ReadCount();
    uint32_t limit = stream.ReadCount();
    uint32_t delta = stream.ReadCount();
    // A damaged file must not end the program through SetLimit's overflow error.
    if (!StoredCountIsPossible(count) || !StoredCountIsPossible(limit)
        || !StoredCountIsPossible(delta)) {
        if (stream.Status == StreamOk)
            stream.Error(StreamReadError, StreamInfoBadData);
        return;
    }
    // Every stored item takes at least one byte: more items than bytes left is damage, and a
    // capacity beyond what the rest of the stream could fill is not worth the memory (on a
    // hostile file it would be an out-of-memory fault instead of a refused file).
    if (!stream.CanHold(count))
        return;
    // With 3 items, a limit of 500 and 40 bytes left, the capacity becomes 3; a limit of 30 would
    // stay.
    if (limit > count && limit > stream.BytesLeft())
        limit = count;
    Delta = (int32_t)delta;
    // A capacity of at least count makes room for the loop below, which writes Items directly
    // without AtInsert's check.
    SetLimit(count > limit ? (int32_t)count : (int32_t)limit);
    // The status is not looked at between items: the caller tests it once at the end.
    while (Count < (int32_t)count)
        Items[Count++] = GetItem(stream);
}

void Collection::Store(Stream& stream) const
{
    stream.WriteCount((uint32_t)Count);
    stream.WriteCount((uint32_t)Limit);
    stream.WriteCount((uint32_t)Delta);
    for (int32_t i = 0; i < Count; i++)
        PutItem(stream, Items[i]);
}

void Collection::Error(int32_t code, int32_t)
{
    // 212 - code: RunErrorIndexOutOfRange for -1, RunErrorCollectionOverflow for -2.
    RunTimeError(212 - code, __builtin_return_address(0));
}

void Collection::FreeItem(void* item)
{
    ::Free(static_cast<Object*>(item));
}

void* Collection::GetItem(Stream& stream)
{
    return stream.Get();
}

int32_t Collection::IndexOf(void* item)
{
    for (int32_t i = 0; i < Count; i++) {
        if (Items[i] == item)
            return i;
    }
    return -1;
}

void Collection::Insert(void* item)
{
    AtInsert(Count, item);
}

void Collection::PutItem(Stream& stream, void* item) const
{
    stream.Put(static_cast<Object*>(item));
}

bool Collection::SetLimit(int32_t limit)
{
    if (limit > MaxCollectionSize) {
        Error(CollectionOverflow, limit);
        return false;
    }
    // Capacity never falls below Count, so no item is lost; a negative limit also ends up as
    // Count.
    if (limit < Count)
        limit = Count;
    if (limit != Limit) {
        void** items = nullptr;
        if (limit != 0) {
            items = (void**)GeneralAllocate((size_t)limit * sizeof(void*));
            if (Count != 0)
                memcpy(items, Items, (size_t)Count * sizeof(void*));
        }
        GeneralRelease(Items);
        Items = items;
        Limit = limit;
    }
    return true;
}

void* Collection::At(int32_t index)
{
    if (index < 0 || index >= Count) {
        Error(CollectionIndexError, index);
        return nullptr;
    }
    return Items[index];
}

void* Collection::AtPut(int32_t index, void* item)
{
    if (index < 0 || index >= Count) {
        Error(CollectionIndexError, index);
        return nullptr;
    }
    void* old = Items[index];
    Items[index] = item;
    return old;
}

void Collection::AtInsert(int32_t index, void* item)
{
    if (index < 0 || index > Count) {
        Error(CollectionIndexError, index);
        return;
    }
    if (Count == Limit) {
        // Computed in 64 bits so that the sum cannot wrap before the range test. With Count 5,
        // Limit 5 and Delta 4 the array grows to 9 slots.
        int64_t wanted = (int64_t)Count + Delta;
        // A Delta of 0 cannot make room: that is an overflow, not a write past the array.
        if (Delta <= 0 || wanted > MaxCollectionSize) {
            Error(CollectionOverflow, wanted > MaxCollectionSize ? MaxCollectionSize + 1
                                                                 : (int32_t)wanted);
            return;
        }
        if (!SetLimit((int32_t)wanted) || Count == Limit)
            return;
    }
    // Inserting at index 1 of 3 items moves the pointers in slots 1 and 2 up by one; at index
    // Count nothing moves.
    memmove(Items + index + 1, Items + index, (size_t)(Count - index) * sizeof(void*));
    Items[index] = item;
    Count++;
}

void Collection::AtDelete(int32_t index)
{
    if (index < 0 || index >= Count) {
        Error(CollectionIndexError, index);
        return;
    }
    // Lowered first, so that Count - index is the number of items behind the gap: deleting index 1
    // of 4 moves two.
    Count--;
    memmove(Items + index, Items + index + 1, (size_t)(Count - index) * sizeof(void*));
}

void Collection::AtFree(int32_t index)
{
    if (index < 0 || index >= Count) {
        Error(CollectionIndexError, index);
        return;
    }
    void* item = Items[index];
    AtDelete(index);
    FreeItem(item);
}

void Collection::Delete(void* item)
{
    AtDelete(IndexOf(item));
}

void Collection::Free(void* item)
{
    Delete(item);
    FreeItem(item);
}

void Collection::DeleteAll()
{
    // Items are only forgotten, not released, and the capacity stays; FreeAll is the variant that
    // releases them.
    Count = 0;
}

void Collection::FreeAll()
{
    for (int32_t i = 0; i < Count; i++)
        FreeItem(Items[i]);
    Count = 0;
}

void Collection::Pack()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < Count; i++) {
        if (Items[i] != nullptr)
            Items[kept++] = Items[i];
    }
    Count = kept;
}

// Items added by a callback are not visited; slots a callback removed are not read.
void* Collection::FirstThat(ItemTest test, void* context)
{
    int32_t count = Count;
    for (int32_t i = 0; i < count && i < Count; i++) {
        if (test(Items[i], context))
            return Items[i];
    }
    return nullptr;
}

void Collection::ForEach(ItemAction action, void* context)
{
    // An action that deletes its own item makes the next one slide into the slot just visited, and
    // the loop skips it.
    int32_t count = Count;
    for (int32_t i = 0; i < count && i < Count; i++)
        action(Items[i], context);
}

SortedCollection::SortedCollection(int32_t limit, int32_t delta) : Collection(limit, delta)
{
}

void SortedCollection::Load(Stream& stream)
{
    // Items arrive in stored order and are not sorted here, so Search relies on the order they
    // were written in.
    Collection::Load(stream);
    uint8_t duplicates = 0;
    stream.Read(&duplicates, sizeof(duplicates));
    Duplicates = duplicates != 0;
}

void SortedCollection::Store(Stream& stream) const
{
    Collection::Store(stream);
    uint8_t duplicates = Duplicates ? 1 : 0;
    stream.Write(&duplicates, sizeof(duplicates));
}

const void* SortedCollection::KeyOf(void* item)
{
    return item;
}

// Binary search that leaves in index the match or, without one, the insertion point: 0 when empty,
// Count when every key is lower.
bool SortedCollection::Search(const void* key, int32_t* index)
{
    int32_t low = 0;
    int32_t high = Count - 1;
    bool found = false;
    while (low <= high) {
        int32_t middle = (int32_t)(((uint32_t)low + (uint32_t)high) >> 1);
        int c = Compare(KeyOf(Items[middle]), key);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // Without Duplicates, low now exceeds high and the loop ends at this match. With
                // Duplicates it goes on to the left for the first equal key: in a, b, b, c the key
                // b matches at 1, high becomes 0, then a moves low to 1.
                if (!Duplicates)
                    low = middle;
            }
        }
    }
    *index = low;
    return found;
}

int32_t SortedCollection::IndexOf(void* item)
{
    int32_t index;
    if (!Search(KeyOf(item), &index))
        return -1;
    if (Duplicates) {
        // Equal keys do not identify the item, so the scan compares pointers, from the first equal
        // key to the end of the array.
        while (index < Count && Items[index] != item)
            index++;
        if (index == Count)
            return -1;
    }
    return index;
}

void SortedCollection::Insert(void* item)
{
    int32_t index;
    // Without Duplicates, an item whose key is already present is neither stored nor released, so
    // it stays with the caller. With Duplicates a new item goes before its equals.
    if (!Search(KeyOf(item), &index) || Duplicates)
        AtInsert(index, item);
}

bool SortedCollection::Contains(const void* key)
{
    int32_t index;
    return Search(key, &index);
}

// Owned strings: one way of releasing, reading and writing for both string containers.
static void ReleaseString(void* item)
{
    StrRelease(static_cast<char*>(item));
}

static void* ReadString(Stream& stream)
{
    return stream.ReadStr();
}

static void WriteString(Stream& stream, void* item)
{
    stream.WriteStr(static_cast<const char*>(item));
}

StringCollection::StringCollection(int32_t limit, int32_t delta) : SortedCollection(limit, delta)
{
}

StringCollection::StringCollection(Stream& stream)
{
    Load(stream);
}

StringCollection::~StringCollection()
{
    // Has to happen here, before ~Collection, whose FreeItem would treat the strings as Objects.
    FreeAll();
}

void StringCollection::FreeItem(void* item)
{
    ReleaseString(item);
}

void* StringCollection::GetItem(Stream& stream)
{
    return ReadString(stream);
}

void StringCollection::PutItem(Stream& stream, void* item) const
{
    WriteString(stream, item);
}

int StringCollection::Compare(const void* key1, const void* key2)
{
    const char* a = static_cast<const char*>(key1);
    const char* b = static_cast<const char*>(key2);
    // A null string sorts like an empty one.
    return StrCompareNoCase(a != nullptr ? a : "", b != nullptr ? b : "");
}

StringList::StringList(int32_t limit, int32_t delta) : Collection(limit, delta)
{
}

StringList::StringList(Stream& stream)
{
    Load(stream);
}

StringList::~StringList()
{
    FreeAll();
}

void StringList::FreeItem(void* item)
{
    ReleaseString(item);
}

void* StringList::GetItem(Stream& stream)
{
    return ReadString(stream);
}

void StringList::PutItem(Stream& stream, void* item) const
{
    WriteString(stream, item);
}

bool StringList::Find(const char* text, int32_t* index) const
{
    for (int32_t i = 0; i < Count; i++) {
        const char* item = static_cast<const char*>(Items[i]);
        // The pointer test lets null match null; unlike in StringCollection, null does not match
        // an empty string.
        if (item == text
            || (item != nullptr && text != nullptr && StrCompareNoCase(item, text) == 0)) {
            *index = i;
            return true;
        }
    }
    *index = Count;
    return false;
}

ObjectStack::~ObjectStack()
{
    while (Top != nullptr)
        ::Free(Pop());
}

void ObjectStack::Push(Stackable* object)
{
    // The link lives in the object itself, so pushing allocates nothing, and an object can be on
    // only one stack at a time.
    object->Link = Top;
    Top = object;
}

Stackable* ObjectStack::Pop()
{
    Stackable* object = Top;
    if (object != nullptr)
        Top = object->Link;
    return object;
}
