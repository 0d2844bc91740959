// Helpers of the kit's tests: an in-memory stream for exact-byte checks, small registered
// object classes that count how many of them are alive, and byte-string shorthands.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "objects/collection.h"
#include "objects/linked_list.h"
#include "objects/stream.h"

// Bytes written as numbers: Bytes({0xFF, 0x00}).
std::string Bytes(std::initializer_list<int> values);
// Readable form for failure messages: "FF 00 41".
std::string Hex(const std::string& bytes);

// The stream conventions of the kit over a byte string: sticky status, zeros and
// StreamReadError/StreamInfoEndOfData for a read past the end. FailWritesAfter makes writes
// fail (StreamWriteError) once the stream would hold more than that many bytes.
class MemoryStream : public Stream {
public:
    std::string Data;
    size_t Position = 0;
    size_t FailWritesAfter = std::string::npos;

    explicit MemoryStream(const std::string& data = std::string()) : Data(data) {}
    void Flush() override {}
    int32_t GetPos() override;
    int32_t GetSize() override;
    bool Read(void* buffer, uint32_t count) override;
    bool Seek(int32_t position) override;
    void Truncate() override;
    bool Write(const void* buffer, uint32_t count) override;
};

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
