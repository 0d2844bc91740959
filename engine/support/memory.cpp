// The process-heap allocator and the switchable general allocator behind C++ new/delete.

#include "memory.h"

#include <new>
#include <windows.h>

#include "runtime.h"
#include "spin_lock.h"

static int g_allocatorKind = AllocatorBuiltIn;
// The built-in allocator's own heap, apart from the process heap that the crash handler falls
// back to; made at the first allocation, by whichever thread comes first.
static HANDLE g_builtInHeap;
static SpinLock g_builtInHeapLock; // the thread that makes it; the others wait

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

static HANDLE BuiltInHeap()
{
    HANDLE heap = __atomic_load_n(&g_builtInHeap, __ATOMIC_ACQUIRE);
    if (heap != nullptr)
        return heap;
    g_builtInHeapLock.Acquire();
    heap = g_builtInHeap;
    if (heap == nullptr) {
        heap = HeapCreate(0, 0, 0);
        __atomic_store_n(&g_builtInHeap, heap, __ATOMIC_RELEASE);
    }
    g_builtInHeapLock.Release();
    return heap;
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
    HANDLE heap = BuiltInHeap();
    void* block = heap != nullptr ? HeapAlloc(heap, 0, size) : nullptr;
    if (block == nullptr)
        OutOfMemory(__builtin_return_address(0));
    return block;
}

void GeneralRelease(void* block)
{
    if (g_allocatorKind == AllocatorProcessHeap)
        HeapRelease(block);
    else if (block != nullptr)
        HeapFree(BuiltInHeap(), 0, block);
}

void* GeneralResize(void* block, size_t size)
{
    if (block == nullptr)
        return GeneralAllocate(size);
    if (g_allocatorKind == AllocatorProcessHeap)
        return HeapResize(block, size);
    return HeapReAlloc(BuiltInHeap(), 0, block, size);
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
