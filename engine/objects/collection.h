// Growable arrays of item pointers: Collection, its key-ordered form SortedCollection, the
// string containers StringCollection and StringList, and the linked ObjectStack.
//
// Stored form of a collection: Count, Limit, Delta (each in the Count encoding of stream.h),
// then Count items as the class's PutItem writes them (objects by type id unless overridden);
// a sorted collection adds one byte, Duplicates.
//
// Two things C++ does differently from a hand-made method table, which every class derived
// from Collection must mind:
// - During a base class's constructor or destructor the object is still (again) of the base
//   class. So a class that overrides FreeItem calls FreeAll in its own destructor, and a class
//   that overrides GetItem loads with its protected empty constructor and then Load(stream).
// - Store and Load are not virtual: a derived class that stores more hides them.
#pragma once

#include <stdint.h>

#include "object.h"

class Stream;

// The largest Limit: the largest array of item pointers a collection allows.
enum { MaxCollectionSize = 134217727 };

// Fatal collection errors (Error's code); they end the program as run-time error 212 - code.
enum CollectionErrorCode {
    CollectionIndexError = -1, // info: the index
    CollectionOverflow = -2,   // info: the requested limit
};

// Callbacks get the item and the caller's context.
typedef bool (*ItemTest)(void* item, void* context);
typedef void (*ItemAction)(void* item, void* context);

class Collection : public Object {
public:
    void** Items; // Limit slots; null when Limit is 0
    int32_t Count;
    int32_t Limit;
    int32_t Delta; // slots added when an insertion finds the array full

    Collection(int32_t limit, int32_t delta);
    // Items are read with Collection's GetItem (objects by type id).
    explicit Collection(Stream& stream);
    ~Collection() override; // FreeAll, then SetLimit(0)

    // Slots in order: 0 Done, 1 Error, 2 FreeItem, 3 GetItem, 4 IndexOf, 5 Insert, 6 PutItem,
    // 7 SetLimit.
    // Fatal: run-time error 212 - code through the crash handler's hook.
    virtual void Error(int32_t code, int32_t info);
    virtual void FreeItem(void* item);        // Free of the item as an object
    virtual void* GetItem(Stream& stream);    // stream.Get()
    virtual int32_t IndexOf(void* item);      // the same pointer; -1 when absent
    virtual void Insert(void* item);          // appends
    virtual void PutItem(Stream& stream, void* item) const; // stream.Put(item)
    // A limit below Count is raised to Count; above MaxCollectionSize: Error(-2) and false.
    virtual bool SetLimit(int32_t limit);

    // An index outside 0 ... Count - 1 is Error(-1, index).
    void* At(int32_t index);
    void* AtPut(int32_t index, void* item);   // returns the old item; nothing is freed
    void AtInsert(int32_t index, void* item); // index up to Count; grows by exactly Delta
    void AtDelete(int32_t index);             // the item is not freed
    void AtFree(int32_t index);
    void Delete(void* item);                  // an item not held is an index error
    void Free(void* item);
    void DeleteAll();                         // nothing freed
    void FreeAll();
    void Pack();                              // drops null items
    // Both walk the items in index order that were there when they started.
    void* FirstThat(ItemTest test, void* context);
    void ForEach(ItemAction action, void* context);

    void Store(Stream& stream) const;

protected:
    Collection(); // empty, Delta 0: for Load constructors of derived classes
    // Reads the stored form into an empty collection, items with this class's GetItem.
    // Counts no collection can have put the stream in error (StreamInfoBadData) and leave
    // the collection empty.
    void Load(Stream& stream);
};

class SortedCollection : public Collection {
public:
    bool Duplicates = false; // whether equal keys may coexist

    SortedCollection(int32_t limit, int32_t delta);

    // -1 unless Search finds KeyOf(item); with Duplicates, the slot holding this very pointer.
    int32_t IndexOf(void* item) override;
    // At its ordered place (before equal keys); a duplicate key without Duplicates is neither
    // inserted nor freed, and stays the caller's.
    void Insert(void* item) override;

    // Slots 8 Compare, 9 KeyOf, 10 Search.
    virtual int Compare(const void* key1, const void* key2) = 0;
    virtual const void* KeyOf(void* item); // the item itself
    // Binary search; *index is the match (the first of equal keys with Duplicates) or the
    // insertion point.
    virtual bool Search(const void* key, int32_t* index);

    bool Contains(const void* key);

    void Store(Stream& stream) const;

protected:
    SortedCollection() = default;
    void Load(Stream& stream);
};

// Owned strings (StrDuplicate) in order of StrCompareNoCase: only a-z are folded. A stored
// empty string comes back as a null item, which sorts as "".
class StringCollection : public SortedCollection {
public:
    StringCollection(int32_t limit, int32_t delta);
    explicit StringCollection(Stream& stream);
    ~StringCollection() override;

    void FreeItem(void* item) override;       // StrRelease
    void* GetItem(Stream& stream) override;   // a string with a 16-bit length
    void PutItem(Stream& stream, void* item) const override;
    int Compare(const void* key1, const void* key2) override;
};

// Owned strings in the order they were added; a null item is an empty line.
class StringList : public Collection {
public:
    StringList(int32_t limit, int32_t delta);
    explicit StringList(Stream& stream);
    ~StringList() override;

    void FreeItem(void* item) override;
    void* GetItem(Stream& stream) override;
    void PutItem(Stream& stream, void* item) const override;

    // The first item that is text itself or equal to it by StrCompareNoCase. Not found:
    // *index = Count and false.
    bool Find(const char* text, int32_t* index) const;
};

// An object that an ObjectStack can hold: the stack threads its items through Link.
class Stackable : public Object {
public:
    Stackable* Link = nullptr;
};

class ObjectStack : public Object {
public:
    Stackable* Top = nullptr;

    ~ObjectStack() override; // frees what is still on the stack

    void Push(Stackable* object);
    Stackable* Pop(); // null when empty
    bool IsEmpty() const { return Top == nullptr; }
};
