// The process-heap allocator and the switchable general allocator behind C++ new/delete.

#include "memory.h"

#include <new>
#include <stdlib.h>
#include <windows.h>

#include "runtime.h"

static int g_allocatorKind = AllocatorBuiltIn;

[[noreturn]] static void OutOfMemory(void* address)
{
    RunTimeError(RunErrorOutOfMemory, address);
}

void* HeapAllocate(size_t size)
{
    void* block = HeapAlloc(GetProcessHeap(), 0, size);
    if (block == nullptr)
        OutOfMemory(__builtin_return_address(0));
    return block;
}

void HeapRelease(void* block)
{
    if (block != nullptr)
        HeapFree(GetProcessHeap(), 0, block);
}

void* HeapResize(void* block, size_t size)
{
    return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

int SelectAllocator(int kind)
{
    int previous = g_allocatorKind;
    if (kind == AllocatorBuiltIn || kind == AllocatorProcessHeap)
        g_allocatorKind = kind;
    return previous;
}

void* GeneralAllocate(size_t size)
{
    if (size == 0)
        size = 1; // every allocation is a distinct block
    if (g_allocatorKind == AllocatorProcessHeap)
        return HeapAllocate(size);
    void* block = malloc(size);
    if (block == nullptr)
        OutOfMemory(__builtin_return_address(0));
    return block;
}

void GeneralRelease(void* block)
{
    if (g_allocatorKind == AllocatorProcessHeap)
        HeapRelease(block);
    else
        free(block);
}

void* GeneralResize(void* block, size_t size)
{
    if (block == nullptr)
        return GeneralAllocate(size);
    if (g_allocatorKind == AllocatorProcessHeap)
        return HeapResize(block, size);
    return realloc(block, size);
}

// Every C++ allocation goes through the general allocator, so SelectAllocator reroutes it.
void* operator new(size_t size) { return GeneralAllocate(size); }
void* operator new[](size_t size) { return GeneralAllocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return GeneralAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return GeneralAllocate(size); }
void operator delete(void* block) noexcept { GeneralRelease(block); }
void operator delete[](void* block) noexcept { GeneralRelease(block); }
void operator delete(void* block, size_t) noexcept { GeneralRelease(block); }
void operator delete[](void* block, size_t) noexcept { GeneralRelease(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { GeneralRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GeneralRelease(block); }
