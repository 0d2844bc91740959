// The registry snapshot on a real scratch key: capture with the type mask, the stored form,
// and Apply, Invert and Prune against the live registry.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit_helpers.h"
#include "objects/stream.h"
#include "snapshot/registry_copy.h"
#include "snapshot_testing.h"
#include "support/memory.h"

namespace {

// Tests work on a real key below HKEY_CURRENT_USER that belongs to the fixture. Copies are
// addressed by path and not by handle, so a key that a test deletes and makes again can still be
// captured.
class RegistryCopy : public testing::Test {
protected:
    // A stream creates objects from their type ids, so the types have to be known before a Get.
    // This runs again for each test, so registering has to bear repetition.
    void SetUp() override { RegisterRegistryCopyTypes(); }

    // The scratch key captured as a subkey of HKEY_CURRENT_USER (its name is its path).
    RegKeyCopy* Capture(RegKeyList* list, uint32_t mask = SnapshotTypeMask)
    {
        // The copy is added to the list and stays there; the pointer returned is for looking into
        // it, good while the list holds it.
        return CaptureSubkey(list, HKEY_CURRENT_USER, key_.path().c_str(), mask);
    }

    // A child key of the scratch key with values.
    HKEY MakeKey(const std::string& path)
    {
        // Missing keys along the path are created too, so "a\\b" makes both a and b, though only
        // the handle of b is kept.
        HKEY key = nullptr;
        RegCreateKeyExA(key_.handle(), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        // Handles stay in the order of creation, which lets a test reach its first child as
        // keys_[0].
        keys_.push_back(key);
        return key;
    }

    // This runs before the fixture's members are destroyed, so the child handles are closed before
    // key_ goes.
    void TearDown() override
    {
        for (HKEY key : keys_)
            RegCloseKey(key);
    }

    ScratchKey key_;
    std::vector<HKEY> keys_;
};

// Value data as a copy owns them.
uint8_t* Owned(const std::string& data)
{
    // The block comes from the program's own allocator because the copy takes it over. A value
    // without data gets a null pointer and size 0 instead of a call to this function.
    uint8_t* copy = (uint8_t*)GeneralAllocate(data.size());
    memcpy(copy, data.data(), data.size());
    return copy;
}

RegValueCopy* ValueNamed(RegKeyCopy* key, const char* name)
{
    // The lists are rings in which the list itself is a node: the walk starts at Next and ends on
    // coming back to the list. An empty one ends at once.
    for (ListNode* node = key->Values->Next; node != key->Values; node = node->Next) {
        RegValueCopy* value = static_cast<RegValueCopy*>(node);
        // A key's default value may carry a null name, which the caller asks for with "". The
        // pointer is tested first, since building a string from null is not allowed.
        if ((value->Name == nullptr && name[0] == 0) || (value->Name != nullptr && std::string(value->Name) == name))
            return value;
    }
    return nullptr;
}

RegKeyCopy* SubkeyNamed(RegKeyCopy* key, const char* name)
{
    for (ListNode* node = key->Subkeys->Next; node != key->Subkeys; node = node->Next) {
        RegKeyCopy* subkey = static_cast<RegKeyCopy*>(node);
        if (subkey->Name != nullptr && std::string(subkey->Name) == name)
            return subkey;
    }
    return nullptr;
}

std::string Data(const RegValueCopy* value)
{
    // The length comes from Size, not from a terminating zero, since registry data may hold zeros
    // anywhere. Null data give an empty string.
    return value->Data != nullptr ? std::string((const char*)value->Data, (size_t)value->Size) : std::string();
}

std::string Stored(const RegKeyList& list)
{
    MemoryStream stream;
    list.Store(stream);
    EXPECT_EQ(stream.Status, StreamOk);
    return stream.Data;
}

// Name, state and contents of a whole tree in list order, for comparing two copies.
std::string Describe(RegKeyCopy* key)
{
    // Names are followed by the state as a number: 0 remove, 1 create, 2 set. A value adds its
    // type and bytes, so a key "made" to be created with the binary value v holding "ab" reads
    // {made 1 [v 1 3 61 62]}. Null and empty names look alike here.
    std::string text = std::string("{") + (key->Name != nullptr ? key->Name : "") + " " + std::to_string(key->State);
    for (ListNode* node = key->Values->Next; node != key->Values; node = node->Next) {
        RegValueCopy* value = static_cast<RegValueCopy*>(node);
        text += " [" + std::string(value->Name != nullptr ? value->Name : "") + " " + std::to_string(value->State) + " "
            + std::to_string(value->Type) + " " + Hex(Data(value)) + "]";
    }
    // Subkeys follow the values and are described in the same way, so a difference at any depth
    // shows in one string comparison.
    for (ListNode* node = key->Subkeys->Next; node != key->Subkeys; node = node->Next)
        text += " " + Describe(static_cast<RegKeyCopy*>(node));
    return text + "}";
}

// Values of every registry type with and without data, and type 0.
void FillTypes(HKEY key)
{
    // Type 0 is included because its place in the type mask is a special case; the data end in a
    // zero byte, as strings in the registry should.
    for (DWORD type = 0; type <= 12; type++) {
        std::string name = "type" + std::to_string(type);
        SetRegistryValue(key, name.c_str(), type, "data " + std::to_string(type) + std::string(1, '\0'));
    }
    SetRegistryValue(key, "empty binary", REG_BINARY, "");
    // The length 8 is given because a string made from the literal alone would end before the zero
    // byte.
    SetRegistryValue(key, "", REG_SZ, std::string("default\0", 8));
}

TEST_F(RegistryCopy, CaptureTakesTheTypesOfTheMask)
{
    FillTypes(key_.handle());
    HKEY child = MakeKey("child");
    SetRegistryValue(child, "number", REG_DWORD, Bytes({1, 2, 3, 4}));

    struct Case {
        uint32_t mask;
        std::vector<std::string> values; // in the registry's order is not promised: as a set
    };
    // Type N is taken when bit N - 1 is set: REG_DWORD is 4, so its mask is 1 << 3, or 8. The
    // standard mask takes types 1 to 12 and leaves type 0 out. The names are listed in string
    // order, which puts type10 before type2.
    const Case cases[] = {
        {SnapshotTypeMask, {"", "empty binary", "type1", "type10", "type11", "type12", "type2", "type3", "type4",
                            "type5", "type6", "type7", "type8", "type9"}},
        {0, {}},
        {1u << (REG_DWORD - 1), {"type4"}},
        {0x80000000u, {"type0"}}, // type 0 falls on bit 31
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        RegKeyList list;
        RegKeyCopy* copy = Capture(&list, c.mask);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(LinkedList::Count(&list), 1);
        EXPECT_EQ(copy->State, RegStateRemove);
        std::vector<std::string> names;
        for (ListNode* node = copy->Values->Next; node != copy->Values; node = node->Next) {
            RegValueCopy* value = static_cast<RegValueCopy*>(node);
            names.push_back(value->Name != nullptr ? value->Name : "");
            // The live value is read back under the copy's own name and compared as type and
            // bytes, so no second list of expected contents is needed.
            EXPECT_EQ(RegistryValue(key_.handle(), value->Name), std::to_string(value->Type) + ":" + Hex(Data(value)));
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.values);
        RegKeyCopy* subkey = SubkeyNamed(copy, "child");
        ASSERT_NE(subkey, nullptr);
        // The mask filters values and not keys: the child is there even under mask 0, but its
        // REG_DWORD value comes only with bit 8.
        EXPECT_EQ(LinkedList::Count(subkey->Values), c.mask & 8 ? 1 : 0);
    }

    RegKeyList list;
    RegValueCopy* empty = ValueNamed(Capture(&list), "empty binary");
    ASSERT_NE(empty, nullptr);
    // No data means size 0 together with a null pointer, not a pointer to an empty block; the
    // stored form keeps to the same rule.
    EXPECT_EQ(empty->Size, 0);
    EXPECT_EQ(empty->Data, nullptr);
}

// Data of every size around the capture's first read buffer (4096 bytes) come whole, those
// beyond it through a second read, and travel through the stored form unchanged.
TEST_F(RegistryCopy, LargeValuesAreTakenWhole)
{
    // 4095 and 4096 bytes fit the first read, 4097 is the smallest size that does not, and 70000
    // is far beyond it.
    const size_t sizes[] = {4095, 4096, 4097, 70000};
    auto pattern = [](size_t size) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; i++)
            data[i] = (char)(i * 31 + i / 256);
        return data;
    };
    for (size_t size : sizes)
        ASSERT_TRUE(SetRegistryValue(key_.handle(), ("size" + std::to_string(size)).c_str(), REG_BINARY, pattern(size)));

    RegKeyList list;
    RegKeyCopy* copy = Capture(&list);
    ASSERT_NE(copy, nullptr);
    MemoryStream stream;
    list.Store(stream);
    // The same stream is written and then read, so its position has to return to the start first.
    ASSERT_TRUE(stream.Seek(0));
    RegKeyList readBack;
    readBack.Read(stream);
    ASSERT_EQ(stream.Status, StreamOk);
    ASSERT_EQ(LinkedList::Count(&readBack), 1);
    // The captured copy and the one read back go through the same checks, which tells a fault in
    // capturing from one in storing.
    for (RegKeyCopy* key : {copy, static_cast<RegKeyCopy*>(readBack.Next)}) {
        for (size_t size : sizes) {
            SCOPED_TRACE(size);
            RegValueCopy* value = ValueNamed(key, ("size" + std::to_string(size)).c_str());
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->Type, (uint32_t)REG_BINARY);
            EXPECT_EQ(value->Size, (int32_t)size);
            // Compared as a plain truth value, so a mismatch does not print up to 70000 bytes.
            EXPECT_TRUE(Data(value) == pattern(size));
        }
    }
}

TEST_F(RegistryCopy, StoredFormIsExactAndReadsBack)
{
    // A key with nothing below it: name, state, two zero counts.
    RegKeyList bare;
    bare.Add(new RegKeyCopy("K", new RegKeyList, new RegValueList));
    // In order: the list's count, the name, a state byte, the number of subkeys, the number of
    // values. A new copy starts in state 0.
    EXPECT_EQ(Hex(Stored(bare)), Hex(U32(1) + Str("K") + U8(0) + U32(0) + U32(0)));

    // A value: name, state, type, size, data; none when empty.
    RegKeyCopy* key = new RegKeyCopy("", new RegKeyList, new RegValueList);
    RegKeyList one;
    one.Add(key);
    // Values can be added after the key has joined its list, because the list holds the key itself
    // and not a copy of it.
    key->Values->Add(new RegValueCopy("v", REG_DWORD, 4, Owned(Bytes({1, 0, 0, 0}))));
    key->Values->Add(new RegValueCopy("", REG_BINARY, 0, nullptr));
    key->State = RegStateSet;
    // State 2 and no subkeys, then two values. The first has type 4, size 4 and its bytes. The
    // second has type 3 and size 0, and nothing follows the size, so a reader has to take no data
    // bytes there.
    EXPECT_EQ(Hex(Stored(one)), Hex(U32(1) + Str("") + U8(2) + U32(0) + U32(2) + Str("v") + U8(0) + U32(4) + U32(4)
                                    + Bytes({1, 0, 0, 0}) + Str("") + U8(0) + U32(3) + U32(0)));

    // A captured tree, stored, read and stored again.
    FillTypes(key_.handle());
    // The key a has no values and b lies below it, so the tree has real depth; the key "empty"
    // adds one with nothing in it.
    SetRegistryValue(MakeKey("a\\b"), "deep", REG_SZ, std::string("x\0", 2));
    MakeKey("empty");
    RegKeyList captured;
    Capture(&captured);
    const std::string bytes = Stored(captured);
    MemoryStream input(bytes);
    RegKeyList read;
    read.Read(input);
    EXPECT_EQ(input.Status, StreamOk);
    ASSERT_EQ(LinkedList::Count(&read), 1);
    EXPECT_EQ(Describe(static_cast<RegKeyCopy*>(read.Next)), Describe(static_cast<RegKeyCopy*>(captured.Next)));
    // Describe shows null and empty names alike, so the second storing is the stricter check of
    // the two.
    EXPECT_EQ(Hex(Stored(read)), Hex(bytes));
    RegValueCopy* empty = ValueNamed(static_cast<RegKeyCopy*>(read.Next), "empty binary");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Data, nullptr);
}

TEST_F(RegistryCopy, SingleCopiesTravelByTypeId)
{
    RegKeyCopy* key = new RegKeyCopy("K", new RegKeyList, new RegValueList);
    key->Values->Add(new RegValueCopy("v", REG_SZ, 0, nullptr));
    MemoryStream stream;
    // Put writes a type id before the object, unlike a list, which writes a count and then bare
    // copies. Here that id is 500 in two bytes.
    stream.Put(key);
    // This value still belongs to the key's list; writing it does not move it, so it is not freed
    // on its own below.
    stream.Put(static_cast<RegValueCopy*>(key->Values->Next));
    EXPECT_EQ(Hex(stream.Data.substr(0, 2)), Hex(U16(500)));
    stream.Seek(0);
    // The objects come back in the order in which they were put, first the key and then the value.
    Object* keyRead = stream.Get();
    Object* valueRead = stream.Get();
    EXPECT_EQ(stream.Status, StreamOk);
    ASSERT_NE(keyRead, nullptr);
    ASSERT_NE(valueRead, nullptr);
    EXPECT_EQ(Describe(static_cast<RegKeyCopy*>(keyRead)), Describe(key));
    EXPECT_STREQ(static_cast<RegValueCopy*>(valueRead)->Name, "v");
    // Objects from Get are in no list, so they are released one by one.
    Free(keyRead);
    Free(valueRead);
    Free(key);
}

TEST_F(RegistryCopy, ReadingStopsAtTheFirstErrorAndKeepsWhatItRead)
{
    std::string value = Str("v") + U8(0) + U32(REG_BINARY) + U32(3) + "abc";
    std::string key = Str("K") + U8(0) + U32(0) + U32(1) + value;
    struct Case {
        const char* what;
        std::string bytes;
        int keysRead;
    };
    // A key counts as soon as its reading has begun: with three promised and two present, the
    // third is in the list, incomplete, when the error stops the reading. The size 0xFFFFFFF0 is
    // -16 as a signed number, and 0x7FFFFFF0 claims almost 2 GiB where 3 bytes follow.
    const Case cases[] = {
        {"cut in the second key", U32(2) + key + key.substr(0, 5), 2}, // the second half read
        {"more keys promised than there are", U32(3) + key + key, 3}, // the one that failed too
        {"a size below zero", U32(1) + Str("K") + U8(0) + U32(0) + U32(1) + Str("v") + U8(0) + U32(3) + U32(0xFFFFFFF0), 1},
        {"a size beyond the stream", U32(1) + Str("K") + U8(0) + U32(0) + U32(1) + Str("v") + U8(0) + U32(3) + U32(0x7FFFFFF0) + "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream input(c.bytes);
        RegKeyList list;
        list.Read(input);
        EXPECT_EQ(input.Status, StreamReadError);
        EXPECT_EQ(LinkedList::Count(&list), c.keysRead);
    }
}

// Keys inside keys, depth levels from a top-level key with one subkey each, no values.
std::string NestedKeys(int depth)
{
    // A key's value count stands after its subkeys, so the value counts gather at the end. Depth 2
    // gives: count 1, K with 1 subkey, K with 0, then two zero counts, the inner key's first.
    std::string bytes = U32(1);
    for (int level = 1; level <= depth; level++)
        bytes += Str("K") + U8(0) + U32(level < depth ? 1 : 0);
    for (int level = 1; level <= depth; level++)
        bytes += U32(0);
    return bytes;
}

// A registry nests keys 512 deep at most: a deeper copy is damage, refused before the
// reading would exhaust the stack.
TEST_F(RegistryCopy, KeysNestedDeeperThanARegistryAreRefused)
{
    struct Case {
        int depth;
        // 512 is the last depth accepted and 513 the first refused; 200000 levels would overflow
        // the stack if the reading simply went on.
        bool read;
    } cases[] = {{512, true}, {513, false}, {200000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string bytes = NestedKeys(c.depth);
        MemoryStream input(bytes);
        RegKeyList list;
        list.Read(input);
        if (c.read) {
            EXPECT_EQ(input.Status, StreamOk);
            // Reading has to end exactly at the last byte; a count taken wrongly could leave some
            // over and still report no error.
            EXPECT_EQ(input.Position, bytes.size());
            EXPECT_EQ(Stored(list), bytes);
        } else {
            EXPECT_EQ(input.Status, StreamReadError);
            // The bytes are complete and well formed, so the error has to name bad data and not
            // merely a stream that ended too early.
            EXPECT_EQ(input.ErrorInfo, StreamInfoBadData);
        }
    }
}

TEST_F(RegistryCopy, ApplyOfACapturedKeyDeletesItAndASecondApplyRestoresIt)
{
    FillTypes(key_.handle());
    SetRegistryValue(MakeKey("a\\b"), "deep", REG_SZ, std::string("x\0", 2));
    MakeKey("a\\c");

    // ApplyKeys rewrites the states in the list it is given, so the comparison at the end needs a
    // second capture that is left alone.
    RegKeyList original;
    Capture(&original);
    RegKeyList list;
    RegKeyCopy* copy = Capture(&list); // state 0: to be removed

    // The captured key is in state 0, so this deletes it with all its subkeys and turns the copy
    // into instructions for making it again.
    ApplyKeys(&list, HKEY_CURRENT_USER);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key_.path())) << "the whole subtree went";
    ASSERT_EQ(LinkedList::Count(&list), 1);
    EXPECT_EQ(copy->State, RegStateCreate);
    EXPECT_EQ(SubkeyNamed(SubkeyNamed(copy, "a"), "b")->State, RegStateCreate) << "the whole copy is to be created";

    ApplyKeys(&list, HKEY_CURRENT_USER);
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, key_.path()));
    RegKeyList restored;
    Capture(&restored);
    // Both trees are fresh captures, so their states are 0 throughout and the comparison comes
    // down to names, types and data.
    EXPECT_EQ(Describe(static_cast<RegKeyCopy*>(restored.Next)), Describe(static_cast<RegKeyCopy*>(original.Next)));
    EXPECT_EQ(copy->State, RegStateRemove) << "made anew: a third Apply removes it again";
}

TEST_F(RegistryCopy, ApplyOfValuesLeavesWhatUndoesIt)
{
    SetRegistryValue(key_.handle(), "same", REG_SZ, std::string("s\0", 2));
    SetRegistryValue(key_.handle(), "other", REG_SZ, std::string("old\0", 4));
    SetRegistryValue(key_.handle(), "doomed", REG_DWORD, Bytes({9, 0, 0, 0}));
    struct Case {
        const char* name;
        uint8_t state;
        std::string stored;
        uint8_t stateAfter;   // 3: dropped
        std::string registry; // after the first Apply
    };
    // Creating what is already there with equal contents leaves nothing to undo. Setting "other"
    // swaps: the registry gets "new", the copy keeps "old" and stays in the set state. A created
    // value is undone by removing it, a removed one by creating it.
    const Case cases[] = {
        {"same", RegStateCreate, std::string("s\0", 2), RegStateDone, "1:73 00"},
        {"other", RegStateSet, std::string("new\0", 4), RegStateSet, "1:6E 65 77 00"},
        {"missing", RegStateCreate, std::string("m\0", 2), RegStateRemove, "1:6D 00"},
        {"doomed", RegStateRemove, std::string("\x09\0\0\0", 4), RegStateCreate, "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What was there before is kept as text, "absent" for a missing value, and the second
        // Apply has to bring back exactly this.
        std::string before = RegistryValue(key_.handle(), c.name);
        RegValueList list;
        // The type has to match the live value as well; "doomed" is the one REG_DWORD among them.
        DWORD type = std::string(c.name) == "doomed" ? REG_DWORD : REG_SZ;
        RegValueCopy* value = new RegValueCopy(c.name, type, (int32_t)c.stored.size(), Owned(c.stored));
        value->State = c.state;
        list.Add(value);

        ApplyValues(&list, key_.handle());
        EXPECT_EQ(RegistryValue(key_.handle(), c.name), c.registry);
        if (c.stateAfter == RegStateDone) {
            // Being dropped takes the value out of the list, so its pointer is not used again in
            // this round.
            EXPECT_TRUE(LinkedList::IsEmpty(&list)) << "nothing to do: dropped";
            continue;
        }
        ASSERT_EQ(LinkedList::Count(&list), 1);
        EXPECT_EQ(value->State, c.stateAfter);
        ApplyValues(&list, key_.handle());
        EXPECT_EQ(RegistryValue(key_.handle(), c.name), before) << "the second Apply undoes the first";
    }
}

TEST_F(RegistryCopy, ApplyCreatesAMissingKeyThatASecondApplyRemoves)
{
    RegKeyList list;
    RegKeyCopy* copy = new RegKeyCopy("made", new RegKeyList, new RegValueList);
    copy->Values->Add(new RegValueCopy("v", REG_BINARY, 2, Owned("ab")));
    // Values start in state 0, so the state is set after the value has been added; the other way
    // round, the key would be created while its value still asked for removal.
    copy->SetState(RegStateCreate);
    list.Add(copy);
    // With an open key as parent, the copy's name is taken relative to it, here the scratch key
    // itself.
    ApplyKeys(&list, key_.handle());
    EXPECT_TRUE(KeyExists(key_.handle(), "made"));
    EXPECT_EQ(copy->State, RegStateRemove);
    ApplyKeys(&list, key_.handle());
    EXPECT_FALSE(KeyExists(key_.handle(), "made"));
}

TEST_F(RegistryCopy, InvertAndPruneFollowTheLiveValue)
{
    SetRegistryValue(key_.handle(), "same", REG_SZ, std::string("s\0", 2));
    SetRegistryValue(key_.handle(), "other", REG_SZ, std::string("live\0", 5));
    struct Case {
        const char* name; // "same" equals the copy, "other" differs, "missing" is absent
        uint8_t state;
        uint8_t inverted; // 3: dropped
        uint8_t pruned;
    };
    // For a removal only a missing value is dropped. For Create, Invert goes by presence, so
    // "same" and "other" drop and "missing" turns to removal, while Prune goes by contents and
    // keeps "other". For Set, both drop only an equal value and leave the other two in the set
    // state.
    const Case cases[] = {
        {"same", RegStateRemove, RegStateCreate, RegStateRemove},
        {"other", RegStateRemove, RegStateCreate, RegStateRemove},
        {"missing", RegStateRemove, RegStateDone, RegStateDone},
        {"same", RegStateCreate, RegStateDone, RegStateDone},
        {"other", RegStateCreate, RegStateDone, RegStateCreate},
        {"missing", RegStateCreate, RegStateRemove, RegStateCreate},
        {"same", RegStateSet, RegStateDone, RegStateDone},
        {"other", RegStateSet, RegStateSet, RegStateSet},
        {"missing", RegStateSet, RegStateSet, RegStateSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.state));
        for (bool invert : {true, false}) {
            RegValueList list;
            // Both calls may change or drop the value, so each gets a new list. The copy holds "s"
            // and a zero byte, equal to the live "same" and unlike "other".
            RegValueCopy* value = new RegValueCopy(c.name, REG_SZ, 2, Owned(std::string("s\0", 2)));
            value->State = c.state;
            list.Add(value);
            if (invert)
                InvertValues(&list, key_.handle());
            else
                PruneValues(&list, key_.handle());
            uint8_t expected = invert ? c.inverted : c.pruned;
            if (expected == RegStateDone) {
                EXPECT_TRUE(LinkedList::IsEmpty(&list)) << (invert ? "Invert" : "Prune");
                continue;
            }
            ASSERT_EQ(LinkedList::Count(&list), 1);
            EXPECT_EQ(value->State, expected) << (invert ? "Invert" : "Prune");
            // This is reached for "other" in the remove and set rows. The bytes "s" have to give
            // way to "live", because undoing the step means putting the live contents back.
            if (invert && std::string(c.name) == "other")
                EXPECT_EQ(Hex(Data(value)), Hex(std::string("live\0", 5))) << "Invert takes the live contents";
        }
    }
    // This runs after all rows, so one write by either function anywhere in the loop would show
    // here.
    EXPECT_EQ(RegistryValue(key_.handle(), "other"), "1:6C 69 76 65 00") << "neither changes the registry";
    EXPECT_EQ(RegistryValue(key_.handle(), "missing"), "absent");
}

// A key copy with string values, the whole of it in one state.
RegKeyCopy* KeyCopy(const std::string& name, uint8_t state, const std::vector<std::pair<std::string, std::string>>& values)
{
    RegKeyCopy* key = new RegKeyCopy(name.c_str(), new RegKeyList, new RegValueList);
    for (const auto& value : values)
        key->Values->Add(new RegValueCopy(value.first.c_str(), REG_SZ, (int32_t)value.second.size(), Owned(value.second)));
    // The state is set last so that it reaches the values added above, which start at 0.
    key->SetState(state);
    return key;
}

// Invert changes only the copy: a captured key takes the live contents, to be made again; a
// missing key's copy is dropped or turns to removal; an existing key's children follow the
// live ones.
TEST_F(RegistryCopy, InvertKeysFollowTheLiveKeys)
{
    // This key is made first, so keys_[0] is its handle for the check at the end of the test.
    SetRegistryValue(MakeKey("live"), "v", REG_SZ, std::string("live\0", 5));
    SetRegistryValue(MakeKey("live\\inner"), "w", REG_SZ, std::string("w\0", 2));
    // Name v, state 1 for create, type 1 for REG_SZ, then "live" with its closing zero.
    const std::string liveV = "[v 1 1 6C 69 76 65 00]";
    struct Case {
        const char* name;
        RegKeyCopy* copy;
        std::string inverted; // Describe of the copy afterwards; empty: dropped
    };
    // In the first row the stale value disappears and inner comes in from the registry. A missing
    // key marked for removal is dropped; one to be set turns to removal with its values. In the
    // fourth row v equals the live value and goes, while extra, absent from the registry, turns
    // from create to remove. In the last, v takes the live bytes and stays in state 2.
    const Case cases[] = {
        {"captured key", KeyCopy("live", RegStateRemove, {{"stale", std::string("x\0", 2)}}),
         "{live 1 " + liveV + " {inner 1 [w 1 1 77 00]}}"},
        {"captured key that has gone", KeyCopy("gone", RegStateRemove, {}), ""},
        {"key to set that has gone", KeyCopy("gone", RegStateSet, {{"x", std::string("x\0", 2)}}),
         "{gone 0 [x 0 1 78 00]}"},
        {"key to make that is there", KeyCopy("live", RegStateCreate, {{"v", std::string("live\0", 5)}, {"extra", std::string("e\0", 2)}}),
         "{live 0 [extra 0 1 65 00]}"},
        {"key to set that is there", KeyCopy("live", RegStateSet, {{"v", std::string("old\0", 4)}}),
         "{live 2 [v 2 1 6C 69 76 65 00]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegKeyList list;
        // The copies are made together with the table, but each passes to a list only in its own
        // round.
        list.Add(c.copy);
        InvertKeys(&list, key_.handle());
        // An empty text means the key was dropped, so its pointer in the table must not be
        // followed.
        if (c.inverted.empty()) {
            EXPECT_TRUE(LinkedList::IsEmpty(&list));
            continue;
        }
        ASSERT_EQ(LinkedList::Count(&list), 1);
        EXPECT_EQ(Describe(c.copy), c.inverted);
    }
    EXPECT_EQ(RegistryValue(keys_[0], "v"), "1:6C 69 76 65 00") << "the registry is as it was";
    EXPECT_FALSE(KeyExists(key_.handle(), "gone"));
}

// With no parent, a key is resolved by its root's name in any case: the lower-case root holds,
// and only its value that differs stays. A name that is no root is dropped, even a key to be
// made, which a key merely missing would keep.
TEST_F(RegistryCopy, TopLevelKeysResolveByNameInAnyCase)
{
    SetRegistryValue(key_.handle(), "v", REG_SZ, std::string("s\0", 2));
    SetRegistryValue(key_.handle(), "w", REG_SZ, std::string("live\0", 5));
    // Neither function changes the registry, so both can run over the same two live values.
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "Invert" : "Prune");
        RegKeyList list;
        RegKeyCopy* top = KeyCopy("hkey_current_user", RegStateSet, {});
        // The whole path below the root is one subkey name, backslashes included. The value v
        // equals the live one and is dropped in both modes; w differs and stays.
        top->Subkeys->Add(KeyCopy(key_.path(), RegStateSet, {{"v", std::string("s\0", 2)}, {"w", std::string("copy\0", 5)}}));
        list.Add(top);
        list.Add(KeyCopy("HKEY_NOWHERE", RegStateCreate, {{"u", std::string("u\0", 2)}}));

        // A null parent is what makes the top-level names be looked up as root names.
        if (invert)
            InvertKeys(&list, nullptr);
        else
            PruneKeys(&list, nullptr);
        ASSERT_EQ(LinkedList::Count(&list), 1);
        // The bytes are "live" after Invert, which takes the registry's contents, and "copy" after
        // Prune, which leaves those of the copy.
        std::string w = invert ? "6C 69 76 65 00" : "63 6F 70 79 00";
        EXPECT_EQ(Describe(static_cast<RegKeyCopy*>(list.Next)),
                  "{hkey_current_user 2 {" + key_.path() + " 2 [w 2 1 " + w + "]}}");
    }
}

TEST_F(RegistryCopy, ReloadTakesTheLiveContents)
{
    SetRegistryValue(key_.handle(), "v", REG_SZ, std::string("old\0", 4));
    RegKeyList list;
    // Captured before the changes, so the copy holds the four bytes "old" and zero, and the reload
    // has to adjust the size to 6 as well as the bytes.
    RegKeyCopy* copy = Capture(&list);
    SetRegistryValue(key_.handle(), "v", REG_SZ, std::string("newer\0", 6));
    SetRegistryValue(key_.handle(), "w", REG_DWORD, Bytes({1, 0, 0, 0}));

    RegValueCopy* value = ValueNamed(copy, "v");
    // The root and path name the key; the value's own name picks the value in it.
    ASSERT_TRUE(value->Reload(HKEY_CURRENT_USER, key_.path().c_str()));
    EXPECT_EQ(Hex(Data(value)), Hex(std::string("newer\0", 6)));
    RegValueCopy gone("nothing here", REG_SZ, 0, nullptr);
    EXPECT_FALSE(gone.Reload(HKEY_CURRENT_USER, key_.path().c_str()));
    // The second way to fail: here the key itself is missing, not just the value.
    EXPECT_FALSE(value->Reload(HKEY_CURRENT_USER, "Software\\NorvoTests\\no such key"));

    // A key copy reloads below parent\path: here the scratch key's parent and its name.
    size_t slash = key_.path().rfind('\\');
    RegKeyCopy named(key_.path().substr(slash + 1).c_str(), new RegKeyList, new RegValueList);
    // The copy starts with empty lists, so its two values, v and w, can only have come from the
    // registry.
    ASSERT_TRUE(named.Reload(HKEY_CURRENT_USER, key_.path().substr(0, slash).c_str(), SnapshotTypeMask));
    EXPECT_EQ(LinkedList::Count(named.Values), 2);
    RegKeyCopy missing("no such key", new RegKeyList, new RegValueList);
    // A reload that cleared the lists before opening the key would lose this value when the
    // opening fails.
    missing.Values->Add(new RegValueCopy("kept", REG_SZ, 0, nullptr));
    EXPECT_FALSE(missing.Reload(HKEY_CURRENT_USER, key_.path().c_str(), SnapshotTypeMask));
    EXPECT_EQ(LinkedList::Count(missing.Values), 1) << "a failed reload leaves the copy";
}

// A list whose hooks let the test change the live key while a capture reads it, as another
// program may at any moment: the change runs once, at the first hook of its kind.
std::function<void()> g_onSubkey, g_onValue;

class ChangingList : public RegKeyList {
public:
    RegKeyList* NewList() override { return new ChangingList; }
    bool AcceptSubkey(const char*, const char*) override
    {
        RunOnce(g_onSubkey);
        return true;
    }
    bool AcceptValue(RegKeyCopy*, const char*, const uint8_t*, int32_t, uint32_t) override
    {
        RunOnce(g_onValue);
        return true;
    }

private:
    static void RunOnce(std::function<void()>& change)
    {
        std::function<void()> run;
        run.swap(change);
        if (run)
            run();
    }
};

TEST_F(RegistryCopy, WhatIsAddedDuringTheCaptureIsTaken)
{
    struct Case {
        const char* what;
        bool whileSubkeys; // the change comes while the subkeys are read, else the values
        bool addsKey;      // it adds a subkey, else a value
        const char* expected;
    } cases[] = {
        {"a key added while the keys are read", true, true, "a zlate | first"},
        {"a value added while the keys are read", true, false, "a | first zlate"},
        {"a value added while the values are read", false, false, "a | first zlate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A key of its own for each case, below the scratch key.
        std::string name = std::string("case ") + c.what;
        HKEY live = MakeKey(name);
        MakeKey(name + "\\a");
        SetRegistryValue(live, "first", REG_SZ, std::string("1\0", 2));
        std::function<void()> change = [&] {
            if (c.addsKey) {
                HKEY added = nullptr;
                RegCreateKeyExA(live, "zlate", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &added, nullptr);
                RegCloseKey(added);
            } else {
                SetRegistryValue(live, "zlate", REG_SZ, std::string("2\0", 2));
            }
        };
        (c.whileSubkeys ? g_onSubkey : g_onValue) = change;

        ChangingList list;
        RegKeyCopy* copy = CaptureSubkey(&list, key_.handle(), name.c_str(), SnapshotTypeMask);
        g_onSubkey = g_onValue = nullptr;
        ASSERT_NE(copy, nullptr);
        std::string seen;
        for (ListNode* node = copy->Subkeys->Next; node != copy->Subkeys; node = node->Next)
            seen += std::string(seen.empty() ? "" : " ") + static_cast<RegKeyCopy*>(node)->Name;
        seen += " |";
        for (ListNode* node = copy->Values->Next; node != copy->Values; node = node->Next)
            seen += std::string(" ") + static_cast<RegValueCopy*>(node)->Name;
        EXPECT_EQ(seen, c.expected);
    }
}

struct Visits {
    int keys = 0, strings = 0, others = 0;
};

void CountVisit(RegKeyCopy* key, RegValueCopy* value, void* context)
{
    // A visit is for a key or for a value, told apart by which pointer is not null. The value is
    // read only when key is null, so that order of tests matters.
    Visits* visits = static_cast<Visits*>(context);
    if (key != nullptr)
        visits->keys++;
    else if (value->Type == REG_SZ)
        visits->strings++;
    else
        visits->others++;
}

TEST_F(RegistryCopy, CloneSizeForEachAndSetStateCoverTheWholeTree)
{
    FillTypes(key_.handle());
    SetRegistryValue(MakeKey("a\\b"), "deep", REG_SZ, std::string("x\0", 2));
    RegKeyList list;
    RegKeyCopy* copy = Capture(&list);

    RegKeyList cloned;
    // A clone belongs to no list, so it is put into one, which then holds it and also allows it to
    // be stored.
    cloned.Add(copy->Clone());
    EXPECT_EQ(Describe(static_cast<RegKeyCopy*>(cloned.Next)), Describe(copy));

    Visits strings;
    // REG_SZ is type 1 and so bit 0. The keys counted are the scratch key, a and b.
    copy->ForEach(CountVisit, 1u << (REG_SZ - 1), &strings);
    EXPECT_EQ(strings.keys, 3) << "every key, whatever the mask";
    EXPECT_EQ(strings.strings, 3) << "type1, the default value and deep";
    EXPECT_EQ(strings.others, 0) << "the mask picks the values the callback sees";

    // The stored size without the list's count and without a state byte per key and value.
    Visits all;
    copy->ForEach(CountVisit, 0xFFFFFFFF, &all);
    // The tree has 3 keys and 15 values: 12 numbered types, the empty binary, the default value
    // and deep. StoredSize therefore falls short of the stored bytes by 4 for the count and 18 for
    // the states, 22 in all.
    EXPECT_EQ(copy->StoredSize(), Stored(cloned).size() - 4 - all.keys - all.strings - all.others);

    copy->SetState(RegStateSet);
    int notSet = 0;
    // The lambda captures nothing, so that it can be passed as a plain function pointer; the
    // counter reaches it through the context argument instead.
    copy->ForEach(
        [](RegKeyCopy* key, RegValueCopy* value, void* context) {
            // The key is null on a value's visit, so the state is taken from whichever object was
            // passed.
            if ((key != nullptr ? key->State : value->State) != RegStateSet)
                ++*static_cast<int*>(context);
        },
        0xFFFFFFFF, &notSet);
    EXPECT_EQ(notSet, 0);
}

} // namespace
