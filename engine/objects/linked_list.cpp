// Ring lists with a sentinel head, and the named node.

#include "linked_list.h"

#include "stream.h"
#include "support/strings.h"

// Circular doubly linked lists in which the list object is itself the ring's head node, so an
// empty list is a head that points at itself. Links are never null here, which lets linking and
// unlinking do without end cases. Walks start at the head's Next and stop on coming back to the
// head. Storing writes the count and then the nodes; loading appends them in the same order.
ListNode::ListNode() : Next(this), Prev(this)
{
}

ListNode::~ListNode()
{
    Unlink();
}

void ListNode::Reserved()
{
    AbstractCall();
}

void ListNode::InsertAfter(ListNode* position)
{
    // Both of this node's links are set before position->Next changes, because line three still
    // needs the old neighbour. The node must be a ring of its own beforehand, or its former
    // neighbours would keep pointing at it.
    Next = position->Next;
    Prev = position;
    position->Next->Prev = this;
    position->Next = this;
}

void ListNode::InsertBefore(ListNode* position)
{
    InsertAfter(position->Prev);
}

void ListNode::Unlink()
{
    Prev->Next = Next;
    Next->Prev = Prev;
    // Pointing at itself makes a second Unlink harmless, so a node unlinked by hand can still be
    // destroyed.
    Next = Prev = this;
}

NamedNode::NamedNode(const char* name) : Name(StrDuplicate(name))
{
}

NamedNode::NamedNode(Stream& stream) : Name(stream.ReadCompactStr())
{
}

NamedNode::~NamedNode()
{
    StrRelease(Name);
}

void NamedNode::Store(Stream& stream) const
{
    stream.WriteCompactStr(Name);
}

LinkedList::LinkedList()
{
}

LinkedList::LinkedList(Stream& stream)
{
    Load(stream);
}

LinkedList::~LinkedList()
{
    DeleteAll();
}

void LinkedList::Add(ListNode* node)
{
    // The head's predecessor is the last node, so inserting before the head appends.
    if (node != nullptr)
        node->InsertBefore(this);
}

void LinkedList::PutItem(Stream& stream, ListNode* node) const
{
    stream.Put(node);
}

ListNode* LinkedList::GetItem(Stream& stream)
{
    // Whatever a list holds is a node; a stored object of another kind is the writer's fault.
    return static_cast<ListNode*>(stream.Get());
}

bool LinkedList::IsEmpty(const LinkedList* list)
{
    return list == nullptr || list->Next == list;
}

int32_t LinkedList::Count(const LinkedList* list)
{
    // The last node's 1-based position is the count: with three nodes, Prev is found at 3. This
    // walks the whole ring.
    return IsEmpty(list) ? 0 : IndexOf(list, list->Prev);
}

int32_t LinkedList::IndexOf(const LinkedList* list, const ListNode* node)
{
    if (list == nullptr || node == nullptr)
        return 0;
    int32_t position = 1;
    for (const ListNode* p = list->Next; p != list; p = p->Next, position++) {
        if (p == node)
            return position;
    }
    return 0;
}

void LinkedList::ForEach(NodeAction action, void* context)
{
    for (ListNode* node = Next; node != this;) {
        ListNode* next = node->Next;
        action(node, context);
        node = next;
    }
}

ListNode* LinkedList::FirstThat(NodeTest test, void* context)
{
    for (ListNode* node = Next; node != this;) {
        ListNode* next = node->Next;
        if (test(node, context))
            return node;
        node = next;
    }
    return nullptr;
}

void LinkedList::DeleteAll()
{
    for (ListNode* node = Next; node != this;) {
        // Taken first because the node's destructor unlinks it and its memory is then gone.
        ListNode* next = node->Next;
        ::Free(node);
        node = next;
    }
    Next = Prev = this;
}

void LinkedList::Store(Stream& stream) const
{
    uint32_t count = (uint32_t)Count(this);
    stream.Write(&count, sizeof(count));
    for (ListNode* node = Next; node != this; node = node->Next)
        PutItem(stream, node);
}

void LinkedList::Load(Stream& stream)
{
    int32_t count = 0;
    stream.Read(&count, sizeof(count));
    // A zero or negative count loads nothing.
    for (; count > 0 && stream.Status == StreamOk; count--)
        Add(GetItem(stream));
}
