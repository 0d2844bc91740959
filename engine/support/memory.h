// The two allocators: the general one (C++ new/delete, StrDuplicate, objects) and the
// process heap for large work buffers. A block goes back to the allocator that made it.
#pragma once

#include <stddef.h>

// From the process heap; never null: failure is run-time error 203 through the hook.
void* HeapAllocate(size_t size);
void HeapRelease(void* block);                 // null is ignored
void* HeapResize(void* block, size_t size);    // null on failure, the old block stays valid

enum AllocatorKind {
    AllocatorUnchanged = 0,
    AllocatorBuiltIn = 1,    // the program's own heap, in force at start
    AllocatorProcessHeap = 2 // HeapAllocate, HeapRelease, HeapResize
};

// Routes the general allocator; returns the kind in force before, for restoring it.
int SelectAllocator(int kind);

// The general allocator as routed by SelectAllocator. Allocate never returns null.
void* GeneralAllocate(size_t size);
void GeneralRelease(void* block);
void* GeneralResize(void* block, size_t size); // null block allocates; null on failure
