// Helpers of the kit's tests and of the tests of stored forms built on the kit: the kit's
// in-memory stream for exact-byte checks, small registered object classes that count how many
// of them are alive, and byte-string shorthands.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "objects/collection.h"
#include "objects/linked_list.h"
#include "objects/memory_stream.h"
#include "objects/stream.h"

// Bytes written as numbers: Bytes({0xFF, 0x00}).
std::string Bytes(std::initializer_list<int> values);
// Readable form for failure messages: "FF 00 41".
std::string Hex(const std::string& bytes);

// A registered object with a 32-bit key; Alive counts the instances in existence.
class Item : public Object {
public:
    enum { TypeId = 9001 };
    static int Alive;
    int32_t Key;

    explicit Item(int32_t key) : Key(key) { Alive++; }
    explicit Item(Stream& stream);
    ~Item() override { Alive--; }
    void Store(Stream& stream) const;
};

// Items in key order.
class ItemsByKey : public SortedCollection {
public:
    ItemsByKey(int32_t limit, int32_t delta) : SortedCollection(limit, delta) {}
    int Compare(const void* key1, const void* key2) override;
    const void* KeyOf(void* item) override;
};

// A registered named list node; Alive counts the instances in existence.
class CountedNode : public NamedNode {
public:
    enum { TypeId = 9002 };
    static int Alive;

    explicit CountedNode(const char* name) : NamedNode(name) { Alive++; }
    explicit CountedNode(Stream& stream) : NamedNode(stream) { Alive++; }
    ~CountedNode() override { Alive--; }
};

// Registers Item and CountedNode once per process.
void RegisterKitTestTypes();

// The keys of a collection of Items, in index order: "1 2 3".
std::string KeysOf(Collection& items);
