// Ring lists: positions, linking, walks that free nodes, and the stored form.

#include <gtest/gtest.h>

#include <string>

#include "kit_helpers.h"
#include "objects/linked_list.h"

namespace {

// The list object is itself the head of the ring, so a walk starts at its Next and ends on coming
// back to it. SetUp registers the node types for loading and zeroes the count of living nodes;
// TearDown expects zero again once the test's lists are destroyed, since a list frees the nodes
// linked into it. A node taken out with Unlink is the test's to free. Names is the shared check
// that both directions of the ring agree.
class LinkedListTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterKitTestTypes();
        CountedNode::Alive = 0;
    }
    void TearDown() override { EXPECT_EQ(CountedNode::Alive, 0) << "nodes leaked or freed twice"; }
};

// The names along Next, then (checking the ring backwards) along Prev.
std::string Names(LinkedList& list)
{
    std::string forward, backward;
    for (ListNode* node = list.Next; node != &list; node = node->Next) {
        forward += static_cast<NamedNode*>(node)->Name;
        // The last node's Next is the head, so this also checks that the head's Prev is right.
        if (node->Next->Prev != node)
            return "broken ring";
    }
    // Putting each name in front turns the backward walk into forward order, so the two strings
    // can be compared directly.
    for (ListNode* node = list.Prev; node != &list; node = node->Prev)
        backward.insert(0, static_cast<NamedNode*>(node)->Name);
    return forward == backward ? forward : "broken ring";
}

TEST_F(LinkedListTest, CountsAndPositions)
{
    LinkedList list;
    EXPECT_TRUE(LinkedList::IsEmpty(&list));
    EXPECT_TRUE(LinkedList::IsEmpty(nullptr));
    EXPECT_EQ(LinkedList::Count(&list), 0);
    EXPECT_EQ(LinkedList::Count(nullptr), 0);

    CountedNode* a = new CountedNode("a");
    CountedNode* b = new CountedNode("b");
    CountedNode* c = new CountedNode("c");
    list.Add(a);
    list.Add(b);
    list.Add(c);
    // Adding null is ignored, and the count below stays 3.
    list.Add(nullptr);
    EXPECT_FALSE(LinkedList::IsEmpty(&list));
    EXPECT_EQ(LinkedList::Count(&list), 3);
    // Positions start at 1, which leaves 0 to mean not in the list; the head, null and a stranger
    // all give it.
    EXPECT_EQ(LinkedList::IndexOf(&list, a), 1);
    EXPECT_EQ(LinkedList::IndexOf(&list, c), 3);
    EXPECT_EQ(LinkedList::IndexOf(&list, &list), 0);
    EXPECT_EQ(LinkedList::IndexOf(&list, nullptr), 0);
    EXPECT_EQ(LinkedList::IndexOf(nullptr, a), 0);
    CountedNode stranger("x");
    EXPECT_EQ(LinkedList::IndexOf(&list, &stranger), 0);
}

TEST_F(LinkedListTest, LinkingAndUnlinking)
{
    LinkedList list;
    CountedNode* b = new CountedNode("b");
    list.Add(b);
    (new CountedNode("a"))->InsertBefore(b);
    (new CountedNode("c"))->InsertAfter(b);
    (new CountedNode("d"))->InsertBefore(&list); // before the head: the end
    EXPECT_EQ(Names(list), "abcd");

    b->Unlink();
    EXPECT_EQ(Names(list), "acd");
    // An unlinked node points to itself both ways, so unlinking it a second time does no harm.
    EXPECT_EQ(b->Next, b);
    EXPECT_EQ(b->Prev, b);
    b->Unlink(); // a ring of its own stays one
    EXPECT_EQ(b->Next, b);
    Free(b);

    // The ring is a c d at this point, so this is node c.
    Free(list.Next->Next); // a node's Done takes it out of its list
    EXPECT_EQ(Names(list), "ad");
    EXPECT_EQ(CountedNode::Alive, 2);
}

TEST_F(LinkedListTest, WalksMayFreeTheNodeTheyAreGiven)
{
    LinkedList list;
    for (const char* name : {"a", "b", "c", "d"})
        list.Add(new CountedNode(name));

    std::string seen;
    ListNode* found = list.FirstThat(
        [](ListNode* node, void* context) {
            *static_cast<std::string*>(context) += static_cast<NamedNode*>(node)->Name;
            return static_cast<NamedNode*>(node)->Name[0] == 'c';
        },
        &seen);
    // The walk stops at the match, so d is not visited.
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(LinkedList::IndexOf(&list, found), 3);

    seen.clear();
    // The action frees its node, so the walk has to know the following node before it calls the
    // action; reading Next afterwards would touch freed memory.
    list.ForEach(
        [](ListNode* node, void* context) {
            *static_cast<std::string*>(context) += static_cast<NamedNode*>(node)->Name;
            Free(node);
        },
        &seen);
    EXPECT_EQ(seen, "abcd");
    EXPECT_TRUE(LinkedList::IsEmpty(&list));
    EXPECT_EQ(CountedNode::Alive, 0);
}

TEST_F(LinkedListTest, DoneFreesEveryNode)
{
    {
        LinkedList list;
        for (const char* name : {"a", "b", "c"})
            list.Add(new CountedNode(name));
        EXPECT_EQ(CountedNode::Alive, 3);
        // Unlike DeleteAll of a Collection, this one frees the nodes. The ring closes on itself
        // again, so the list can be filled anew, and d is left to the destructor.
        list.DeleteAll();
        EXPECT_EQ(CountedNode::Alive, 0);
        EXPECT_EQ(list.Next, &list);
        EXPECT_EQ(list.Prev, &list);
        list.Add(new CountedNode("d"));
    }
    EXPECT_EQ(CountedNode::Alive, 0);
}

TEST_F(LinkedListTest, StoredFormRoundTripsAndLoadStopsAtTheFirstError)
{
    LinkedList list;
    list.Add(new CountedNode("ab"));
    list.Add(new CountedNode(""));
    MemoryStream stream;
    list.Store(stream);
    // Count, then each node by type id 9002 with its name as a compact string.
    const std::string stored = Bytes({2, 0, 0, 0, 0x2A, 0x23, 2, 'a', 'b', 0x2A, 0x23, 0});
    // The count takes 32 bits here, while a name's length takes a single byte.
    EXPECT_EQ(Hex(stream.Data), Hex(stored));

    stream.Seek(0);
    LinkedList loaded(stream);
    EXPECT_EQ(stream.Status, StreamOk);
    ASSERT_EQ(LinkedList::Count(&loaded), 2);
    EXPECT_STREQ(static_cast<NamedNode*>(loaded.Next)->Name, "ab");
    // An empty name comes back as null, so code that reads a loaded Name must allow for that.
    EXPECT_EQ(static_cast<NamedNode*>(loaded.Prev)->Name, nullptr);

    // Five promised, two there: the two are kept and the status tells the rest.
    std::string cut = stored;
    // This is the low byte of the count, which now says 5.
    cut[0] = 5;
    MemoryStream shortStream(cut);
    LinkedList partial(shortStream);
    EXPECT_EQ(shortStream.Status, StreamReadError);
    EXPECT_EQ(LinkedList::Count(&partial), 2);
}

} // namespace
