// Collections: growth, ownership, ordered insertion and search, the string containers, the
// stored form and the object stack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_helpers.h"
#include "objects/collection.h"
#include "objects/stream.h"
#include "support/strings.h"

namespace {

// These tests follow collections from growth and ownership to their exact stored bytes, using the
// count of living Items as the ownership check. SetUp registers the types that loading objects
// relies on and zeroes the count. TearDown runs after the test body's locals are gone, so a
// collection must have freed what it still held by then. An item that was deleted, replaced or
// refused belongs to the test again and has to be freed by hand. The object stack is tested
// separately with a counter of its own.
class CollectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterKitTestTypes();
        Item::Alive = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::Alive, 0) << "items leaked or freed twice"; }
};

TEST_F(CollectionTest, GrowsByExactlyDeltaAndKeepsOrder)
{
    // A limit of 0 takes no memory at all, hence the null Items.
    Collection items(0, 3);
    EXPECT_EQ(items.Items, nullptr);
    std::vector<int32_t> limits;
    for (int key = 1; key <= 7; key++) {
        items.Insert(new Item(key));
        limits.push_back(items.Limit);
    }
    // Only the inserts of keys 1, 4 and 7 find the collection full, and each adds 3 to the limit.
    EXPECT_EQ(limits, (std::vector<int32_t>{3, 3, 3, 6, 6, 6, 9}));
    items.AtInsert(0, new Item(0));
    // Key 0 has just moved everything up by one, so index 4 is the place between keys 3 and 4.
    items.AtInsert(4, new Item(35));
    items.AtInsert(items.Count, new Item(8));
    EXPECT_EQ(KeysOf(items), "0 1 2 3 35 4 5 6 7 8");
    // The tenth item found limit 9 full.
    EXPECT_EQ(items.Limit, 12);
}

TEST_F(CollectionTest, DeletingNeverFreesAndFreeingDoes)
{
    Collection items(4, 4);
    Item* kept[5];
    for (int key = 0; key < 5; key++)
        items.Insert(kept[key] = new Item(key));

    Item* replacement = new Item(10);
    // AtPut hands the old item back instead of freeing it, so kept[0] is now the test's to free.
    EXPECT_EQ(items.AtPut(0, replacement), kept[0]);
    // The order here is 10 1 2 3 4, so index 1 is kept[1].
    items.AtDelete(1);
    items.Delete(kept[2]);
    EXPECT_EQ(KeysOf(items), "10 3 4");
    // Five originals and the replacement, though only three are still in the collection.
    EXPECT_EQ(Item::Alive, 6); // deleted and replaced items are still the caller's
    Free(kept[0]);
    Free(kept[1]);
    Free(kept[2]);

    items.AtFree(0);
    items.Free(kept[3]);
    EXPECT_EQ(KeysOf(items), "4");
    EXPECT_EQ(Item::Alive, 1);
    EXPECT_EQ(items.IndexOf(kept[4]), 0);
    EXPECT_EQ(items.IndexOf(kept[3]), -1);

    // DeleteAll only forgets the items, so kept[4] lives on and is freed below; FreeAll further
    // down destroys them.
    items.DeleteAll();
    EXPECT_EQ(items.Count, 0);
    EXPECT_EQ(Item::Alive, 1);
    Free(kept[4]);

    for (int key = 0; key < 3; key++)
        items.Insert(new Item(key));
    items.FreeAll();
    EXPECT_EQ(items.Count, 0);
    EXPECT_EQ(Item::Alive, 0);

    items.Insert(new Item(1)); // the destructor frees what is left
}

TEST_F(CollectionTest, SetLimitNeverDropsItems)
{
    Collection items(0, 1);
    for (int key = 0; key < 5; key++)
        items.Insert(new Item(key));
    EXPECT_TRUE(items.SetLimit(0));
    // A limit below the count is raised to the count, and a negative request is treated the same
    // way.
    EXPECT_EQ(items.Limit, 5);
    EXPECT_TRUE(items.SetLimit(20));
    EXPECT_EQ(items.Limit, 20);
    EXPECT_EQ(KeysOf(items), "0 1 2 3 4");
    EXPECT_TRUE(items.SetLimit(-3));
    EXPECT_EQ(items.Limit, 5);
}

TEST_F(CollectionTest, PackDropsNullItemsInOrder)
{
    Collection items(8, 1);
    // A negative key stands for a null item: seven slots go in and three remain after Pack.
    for (int key : {0, -1, 1, -1, -1, 2, -1})
        items.Insert(key < 0 ? nullptr : new Item(key));
    items.Pack();
    EXPECT_EQ(KeysOf(items), "0 1 2");
    // Packing again with no nulls left must change nothing.
    items.Pack();
    EXPECT_EQ(items.Count, 3);
}

// The callbacks are lambdas without captures, so all they need to reach travels through the
// context pointer in this struct.
struct Walk {
    Collection* items;
    std::string seen;
};

TEST_F(CollectionTest, CallbacksGetTheContextAndSurviveChangesToTheCollection)
{
    Collection items(4, 4);
    for (int key = 1; key <= 4; key++)
        items.Insert(new Item(key));
    Walk walk = {&items, ""};

    void* found = items.FirstThat(
        [](void* item, void* context) {
            static_cast<Walk*>(context)->seen += std::to_string(static_cast<Item*>(item)->Key);
            return static_cast<Item*>(item)->Key % 2 == 0;
        },
        &walk);
    EXPECT_EQ(static_cast<Item*>(found)->Key, 2);
    // The walk ends at the first match, so keys 3 and 4 are never shown to the callback.
    EXPECT_EQ(walk.seen, "12");
    EXPECT_EQ(items.FirstThat([](void*, void*) { return false; }, nullptr), nullptr);

    // Items appended during the walk are not visited.
    walk.seen.clear();
    // The first insert finds limit 4 full, so the collection grows in the middle of the walk. Keys
    // 1 and 2 each add an item, and from then on the count of 6 stops further inserts.
    items.ForEach(
        [](void* item, void* context) {
            Walk* w = static_cast<Walk*>(context);
            w->seen += std::to_string(static_cast<Item*>(item)->Key);
            if (w->items->Count < 6)
                w->items->Insert(new Item(9));
        },
        &walk);
    EXPECT_EQ(walk.seen, "1234");
    EXPECT_EQ(items.Count, 6);

    // An action that frees every item: the walk must not touch the freed ones.
    walk.seen.clear();
    items.ForEach(
        [](void* item, void* context) {
            Walk* w = static_cast<Walk*>(context);
            w->seen += std::to_string(static_cast<Item*>(item)->Key);
            w->items->FreeAll();
        },
        &walk);
    EXPECT_EQ(walk.seen, "1");
    EXPECT_EQ(items.Count, 0);
}

TEST_F(CollectionTest, SortedWithoutDuplicatesRefusesAnEqualKey)
{
    ItemsByKey items(0, 4);
    for (int key : {3, 1, 2})
        items.Insert(new Item(key));
    EXPECT_EQ(KeysOf(items), "1 2 3");

    Item* second = new Item(2);
    // Without Duplicates an insert of an equal key is dropped silently, so the caller has to find
    // out for itself whether the item was taken.
    items.Insert(second);
    EXPECT_EQ(items.Count, 3);
    EXPECT_EQ(items.IndexOf(second), 1); // an equal key counts as the item
    Free(second);                        // refused: still ours
}

TEST_F(CollectionTest, SortedWithDuplicatesPutsEachEqualKeyFirst)
{
    ItemsByKey items(0, 4);
    items.Duplicates = true;
    Item* a = new Item(2);
    Item* b = new Item(2);
    Item* c = new Item(2);
    items.Insert(new Item(1));
    items.Insert(a);
    items.Insert(b);
    items.Insert(new Item(3));
    items.Insert(c);
    // An equal key goes in front of its run: a, then b a, then c b a, which leaves c at index 1
    // and a at 3.
    EXPECT_EQ(items.At(1), c);
    EXPECT_EQ(items.At(2), b);
    EXPECT_EQ(items.At(3), a);
    EXPECT_EQ(items.IndexOf(a), 3);
    EXPECT_EQ(items.IndexOf(c), 1);

    Item stranger(2);
    // With duplicates allowed, IndexOf looks for the very item and not just an equal key, so an
    // item never inserted is not found. Without duplicates an equal key was enough.
    EXPECT_EQ(items.IndexOf(&stranger), -1);
}

TEST_F(CollectionTest, SearchGivesTheMatchOrTheInsertionPoint)
{
    ItemsByKey items(0, 8);
    // An impossible index shows that Search sets it even when the collection is empty.
    int32_t index = -7;
    int32_t key = 5;
    // Search takes the address of a bare key, not of an item.
    EXPECT_FALSE(items.Search(&key, &index));
    EXPECT_EQ(index, 0);

    for (int k : {10, 20, 30, 40})
        items.Insert(new Item(k));
    // A miss gives the index that keeps the order: 15 belongs between 10 and 20 at index 1, and 45
    // goes to the end at 4.
    struct Case {
        int32_t key;
        bool found;
        int32_t index;
    } cases[] = {
        {5, false, 0}, {10, true, 0}, {15, false, 1}, {30, true, 2},
        {40, true, 3}, {45, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(items.Search(&c.key, &index), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(items.Contains(&c.key), c.found);
    }
}

TEST_F(CollectionTest, StringCollectionFoldsOnlyAToZ)
{
    StringCollection names(0, 4);
    names.Insert(StrDuplicate("Alpha"));
    EXPECT_TRUE(names.Contains("ALPHA"));
    char* again = StrDuplicate("alpha");
    // The text equals "Alpha" when case is ignored, so it is refused and must be released here.
    names.Insert(again);
    EXPECT_EQ(names.Count, 1);
    StrRelease(again);

    // '[' lies between 'Z' and 'a'; accented letters are not folded.
    for (const char* name : {"[x", "beta", "\xE9t\xE9", "\xC9T\xC9"})
        names.Insert(StrDuplicate(name));
    std::vector<std::string> order;
    for (int32_t i = 0; i < names.Count; i++)
        order.push_back(static_cast<char*>(names.At(i)));
    // Small letters compare as capitals: 'B' is 0x42 and '[' is 0x5B, so beta comes first, while
    // folding to small letters would swap them. The accented bytes sort last, which needs bytes
    // compared as unsigned values.
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "[x", "\xC9T\xC9", "\xE9t\xE9"}));
}

TEST_F(CollectionTest, StringListFindsByPointerOrCaseInsensitiveText)
{
    StringList lines(4, 4);
    char* first = StrDuplicate("[Section]");
    lines.Insert(first);
    lines.Insert(nullptr); // a blank line
    lines.Insert(StrDuplicate("key=value"));
    lines.Insert(StrDuplicate("KEY=VALUE"));

    // The first of two equal lines wins, so Key=Value gives 2 and not 3. Null matches the blank
    // line but an empty text does not, and a miss gives the count, 4.
    struct Case {
        const char* text;
        bool found;
        int32_t index;
    } cases[] = {
        {first, true, 0},
        {"[SECTION]", true, 0},
        {"Key=Value", true, 2},
        {nullptr, true, 1},
        {"", false, 4},
        {"key=value2", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        int32_t index = -1;
        EXPECT_EQ(lines.Find(c.text, &index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(CollectionTest, StringCollectionStoredFormRoundTrips)
{
    StringCollection names(3, 5);
    names.Insert(StrDuplicate("bc"));
    names.Insert(StrDuplicate("a"));
    MemoryStream stream;
    names.Store(stream);
    // Count, limit and delta are 16-bit numbers, low byte first. Each string follows with a 16-bit
    // length, in sorted order, and the Duplicates flag comes last, after the items.
    const std::string expected = Bytes({2, 0, 3, 0, 5, 0, 1, 0, 'a', 2, 0, 'b', 'c', 0});
    EXPECT_EQ(Hex(stream.Data), Hex(expected));

    stream.Seek(0);
    StringCollection loaded(stream);
    EXPECT_EQ(stream.Status, StreamOk);
    ASSERT_EQ(loaded.Count, 2);
    EXPECT_STREQ(static_cast<char*>(loaded.At(0)), "a");
    EXPECT_STREQ(static_cast<char*>(loaded.At(1)), "bc");
    EXPECT_EQ(loaded.Limit, 3);
    EXPECT_EQ(loaded.Delta, 5);
    EXPECT_FALSE(loaded.Duplicates);

    // A stored empty string comes back as a null item, which must still sort.
    MemoryStream withEmpty(Bytes({2, 0, 2, 0, 1, 0, 0, 0, 1, 0, 'b', 1}));
    StringCollection sparse(withEmpty);
    EXPECT_EQ(withEmpty.Status, StreamOk);
    EXPECT_TRUE(sparse.Duplicates);
    // The null item compares as an empty text, so a search for "" finds it.
    EXPECT_TRUE(sparse.Contains(""));
    EXPECT_TRUE(sparse.Contains("B"));
    EXPECT_FALSE(sparse.Contains("a"));
}

// A number is stored in 16 bits, or as FFFF followed by 32 bits. 70000 is 0x11170, so its bytes
// are 70 11 01 00. 65535 would fit in 16 bits but equals the escape itself, so it needs the long
// form too.
TEST_F(CollectionTest, LoadReadsCountsAbove65534InTheLongForm)
{
    // 70000 null objects, limit 70000, delta 65535: every count needs the FFFF escape.
    std::string stored = Bytes({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00,
                                0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00,
                                0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    // A null object is just a type id of 0, two bytes.
    stored.append(70000 * 2, '\0');
    MemoryStream stream(stored);
    Collection items(stream);
    EXPECT_EQ(stream.Status, StreamOk);
    EXPECT_EQ(items.Count, 70000);
    EXPECT_EQ(items.Limit, 70000);
    EXPECT_EQ(items.Delta, 65535);
    EXPECT_EQ(items.At(69999), nullptr);

    MemoryStream again;
    items.Store(again);
    EXPECT_TRUE(again.Data == stored);
}

TEST_F(CollectionTest, LoadOfObjectsAndOfDamagedCounts)
{
    Collection items(0, 2);
    for (int key : {7, 8})
        items.Insert(new Item(key));
    items.Insert(nullptr);
    MemoryStream stream;
    items.Store(stream);
    // Type id 9001 is 0x2329, stored as 29 23, followed by the 32-bit key. The limit is 4 because
    // the third insert made the collection grow by 2 again.
    EXPECT_EQ(Hex(stream.Data), Hex(Bytes({3, 0, 4, 0, 2, 0, 0x29, 0x23, 7, 0, 0, 0,
                                           0x29, 0x23, 8, 0, 0, 0, 0, 0})));

    // A count above the limit raises the limit.
    std::string stored = stream.Data;
    // Byte 2 is the low byte of the limit, which becomes 1 while the count stays 3.
    stored[2] = 1;
    MemoryStream raised(stored);
    Collection loaded(raised);
    EXPECT_EQ(raised.Status, StreamOk);
    EXPECT_EQ(loaded.Limit, 3);
    EXPECT_EQ(KeysOf(loaded), "7 8 -");

    // A count no collection can have is damage, not a reason to end the program.
    MemoryStream damaged(Bytes({0xFF, 0xFF, 0, 0, 0, 0x10, 0, 0, 8, 0}));
    // The count here is 0x10000000. Loading reports bad data through the stream and leaves an
    // empty collection without capacity.
    Collection empty(damaged);
    EXPECT_EQ(damaged.Status, StreamReadError);
    EXPECT_EQ(damaged.ErrorInfo, StreamInfoBadData);
    EXPECT_EQ(empty.Count, 0);
    EXPECT_EQ(empty.Limit, 0);

    // More items than bytes left is damage too, found before any memory is taken for them;
    // a capacity the rest of the stream could never fill is not restored.
    MemoryStream tooMany(Bytes({0xFF, 0xFF, 0x40, 0x42, 0x0F, 0x00, 0, 0, 8, 0, 0, 0}));
    // The count says 1000000, but only two bytes follow the header, enough for a single null
    // object.
    Collection none(tooMany);
    EXPECT_EQ(tooMany.Status, StreamReadError);
    EXPECT_EQ(tooMany.ErrorInfo, StreamInfoBadData);
    EXPECT_EQ(none.Limit, 0);
    MemoryStream hugeLimit(Bytes({1, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x07, 8, 0, 0, 0}));
    Collection one(hugeLimit);
    EXPECT_EQ(hugeLimit.Status, StreamOk);
    EXPECT_EQ(KeysOf(one), "-");
    // The stored limit was 0x07000000; the loaded one falls back to the count, while the delta is
    // kept as stored.
    EXPECT_EQ(one.Limit, 1);
    EXPECT_EQ(one.Delta, 8);

    // Items after a failure are whatever Get gives: null.
    MemoryStream cut(stream.Data.substr(0, 13));
    // The header and the first item take 12 bytes, so the cut falls inside the second item's type
    // id. The count stays 3, with nulls for the items that could not be read.
    Collection partial(cut);
    EXPECT_EQ(cut.Status, StreamReadError);
    EXPECT_EQ(KeysOf(partial), "7 - -");
}

class StackedItem : public Stackable {
public:
    static int Alive;
    int Key;
    explicit StackedItem(int key) : Key(key) { Alive++; }
    ~StackedItem() override { Alive--; }
};
int StackedItem::Alive;

TEST(ObjectStack, LastInFirstOutAndFreesTheRest)
{
    StackedItem::Alive = 0;
    {
        ObjectStack stack;
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(stack.Pop(), nullptr);
        for (int key = 1; key <= 3; key++)
            stack.Push(new StackedItem(key));
        EXPECT_FALSE(stack.IsEmpty());
        // Pop passes ownership to the caller, which is why each popped item is freed here.
        StackedItem* top = static_cast<StackedItem*>(stack.Pop());
        EXPECT_EQ(top->Key, 3);
        Free(top);
        stack.Push(new StackedItem(4));
        top = static_cast<StackedItem*>(stack.Pop());
        EXPECT_EQ(top->Key, 4);
        Free(top);
        // Items 1 and 2 are still on the stack, and its destructor has to free them.
        EXPECT_EQ(StackedItem::Alive, 2);
    }
    EXPECT_EQ(StackedItem::Alive, 0);
}

} // namespace
