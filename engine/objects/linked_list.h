// Circular doubly linked lists: a LinkedList is the sentinel head of a ring of ListNodes.
//
// Stored form of a list: the node count as u32, then each node as the list's PutItem writes
// it (by type id unless overridden). A list kind that overrides GetItem loads with its empty
// constructor and then Load(stream): during LinkedList's own constructor the object is still
// a plain LinkedList.
#pragma once

#include <stdint.h>

#include "object.h"

class Stream;

class ListNode : public Object {
public:
    ListNode* Next;
    ListNode* Prev;

    ListNode(); // a ring of its own
    ~ListNode() override; // slot 0, Done: unlinks

    // Slot 1: abstract in every class of the system; kinds of node add their own operations
    // after it. Calling it is run-time error 210.
    virtual void Reserved();

    void InsertAfter(ListNode* position);
    void InsertBefore(ListNode* position);
    void Unlink(); // joins the neighbours; the node becomes a ring of its own
};

// A node that carries an owned name; the base of most change records. Stored form: the name
// as a string with compact length.
class NamedNode : public ListNode {
public:
    char* Name; // StrDuplicate; null for none or ""

    explicit NamedNode(const char* name);
    explicit NamedNode(Stream& stream);
    ~NamedNode() override; // releases the name, then unlinks

    void Store(Stream& stream) const;
};

typedef bool (*NodeTest)(ListNode* node, void* context);
typedef void (*NodeAction)(ListNode* node, void* context);

class LinkedList : public ListNode {
public:
    LinkedList();
    explicit LinkedList(Stream& stream); // nodes read with LinkedList's GetItem
    ~LinkedList() override; // DeleteAll

    // Slots 2 Add, 3 PutItem, 4 GetItem, after ListNode's two.
    virtual void Add(ListNode* node); // at the end; null does nothing
    virtual void PutItem(Stream& stream, ListNode* node) const; // stream.Put
    virtual ListNode* GetItem(Stream& stream);                   // stream.Get

    // Null lists count as empty. Positions are 1-based; 0 for a null list or node, the head,
    // and a node that is not in the list.
    static bool IsEmpty(const LinkedList* list);
    static int32_t Count(const LinkedList* list);
    static int32_t IndexOf(const LinkedList* list, const ListNode* node);

    // First to last. The next node is taken before the callback runs, so an action may unlink
    // or free the node it is given.
    void ForEach(NodeAction action, void* context);
    ListNode* FirstThat(NodeTest test, void* context);

    void DeleteAll(); // frees every node

    void Store(Stream& stream) const;

protected:
    // Reads nodes with this class's GetItem until the stored count or the first error.
    void Load(Stream& stream);
};
