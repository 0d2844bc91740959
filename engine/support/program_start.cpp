// The start-up of the programs that ship, in place of the C runtime's: the first Windows 95
// release has no msvcrt.dll, so they link no C runtime at all. This is the program entry, the
// end of the program with the destructors of statics, and the memory functions the compiler
// calls on its own. It uses nothing but kernel32 (and libgcc's arithmetic helpers), and no
// instruction that a 386 lacks.

#include <windows.h>

#include "spin_lock.h"

extern "C" {
int atexit(void (*function)());
[[noreturn]] void exit(int code);
// The constructors and destructors of statics, as the linker lists them: a first word of -1,
// the functions, a last word of 0.
extern void (*__CTOR_LIST__[])();
extern void (*__DTOR_LIST__[])();
}

namespace {

// The C language's minimum; the programs register a few destructors of statics.
enum { ExitFunctionCapacity = 32 };
void (*g_exitFunctions[ExitFunctionCapacity])();
int g_exitCount;
SpinLock g_exitLock; // a function-local static may register from any thread

// The command line without the program's name (quoted or not) and the blanks after it.
char* CommandLineTail()
{
    char* p = GetCommandLineA();
    bool quoted = false;
    for (; *p != 0; p++) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t'))
            break;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

int ShowCommand()
{
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// The destructors of statics, first to last (the reverse of their constructors).
void RunDestructors()
{
    for (void (**destructor)() = __DTOR_LIST__ + 1; *destructor != nullptr; destructor++)
        (*destructor)();
}

// The constructors of statics, last to first as the compiler orders them, and their
// destructors registered to run at the end. (libgcc's own version of this would bring its
// unwinding tables into the image.)
void RunConstructors()
{
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr)
        count++;
    for (int i = count; i >= 1; i--)
        __CTOR_LIST__[i]();
    atexit(RunDestructors);
}

} // namespace

// The image's entry point (the link names it). It never returns: the process ends in exit.
extern "C" [[noreturn]] void ProgramStart()
{
    RunConstructors();
    exit(WinMain(GetModuleHandleA(nullptr), nullptr, CommandLineTail(), ShowCommand()));
}

extern "C" int atexit(void (*function)())
{
    g_exitLock.Acquire();
    int result = -1;
    if (g_exitCount < ExitFunctionCapacity) {
        g_exitFunctions[g_exitCount++] = function;
        result = 0;
    }
    g_exitLock.Release();
    return result;
}

// The last one registered runs first. Each is taken off the list before it runs, so a
// function that ends the program itself goes on with the rest instead of starting over, and
// one that registers another (a static made during the end) has it run too.
extern "C" void exit(int code)
{
    for (;;) {
        g_exitLock.Acquire();
        int count = g_exitCount;
        void (*function)() = nullptr;
        if (count > 0)
            function = g_exitFunctions[--g_exitCount];
        g_exitLock.Release();
        if (count == 0)
            break;
        if (function != nullptr)
            function();
    }
    ExitProcess((UINT)code);
}

// The memory functions. This file is built with -fno-builtin and without loop-pattern
// recognition, so none of these loops is turned back into a call of itself. Windows enters
// and leaves every function with the direction flag clear.

typedef unsigned char Byte;

extern "C" void* memcpy(void* dest, const void* source, size_t count)
{
    void* d = dest;
    size_t words = count / sizeof(size_t);
    size_t bytes = count % sizeof(size_t);
#ifdef _WIN64
    __asm__ volatile("rep movsq" : "+D"(d), "+S"(source), "+c"(words) : : "memory");
#else
    __asm__ volatile("rep movsl" : "+D"(d), "+S"(source), "+c"(words) : : "memory");
#endif
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(bytes) : : "memory");
    return dest;
}

extern "C" void* memmove(void* dest, const void* source, size_t count)
{
    Byte* d = (Byte*)dest;
    const Byte* s = (const Byte*)source;
    if (d <= s || d >= s + count)
        return memcpy(dest, source, count);
    // The destination overlaps the source's end: from the last word down.
    d += count;
    s += count;
    for (; count >= sizeof(size_t); count -= sizeof(size_t)) {
        d -= sizeof(size_t);
        s -= sizeof(size_t);
        size_t word;
        __builtin_memcpy(&word, s, sizeof(size_t));
        __builtin_memcpy(d, &word, sizeof(size_t));
    }
    while (count-- > 0)
        *--d = *--s;
    return dest;
}

extern "C" void* memset(void* dest, int value, size_t count)
{
    void* d = dest;
    size_t pattern = (Byte)value * (~(size_t)0 / 0xFF); // the byte in every byte of a word
    size_t words = count / sizeof(size_t);
    size_t bytes = count % sizeof(size_t);
#ifdef _WIN64
    __asm__ volatile("rep stosq" : "+D"(d), "+c"(words) : "a"(pattern) : "memory");
#else
    __asm__ volatile("rep stosl" : "+D"(d), "+c"(words) : "a"(pattern) : "memory");
#endif
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(bytes) : "a"(pattern) : "memory");
    return dest;
}

extern "C" int memcmp(const void* a, const void* b, size_t count)
{
    const Byte* p = (const Byte*)a;
    const Byte* q = (const Byte*)b;
    for (; count > 0; count--, p++, q++) {
        if (*p != *q)
            return *p - *q;
    }
    return 0;
}

extern "C" size_t strlen(const char* s)
{
    const char* p = s;
    while (*p != 0)
        p++;
    return (size_t)(p - s);
}
