// STARTPRB.EXE SCENARIO: a program on the product's own start-up (support/program_start.cpp), as the programs
// that ship are. "memory" checks the start-up's memory functions against byte-by-byte
// references, writes the first mismatches to MEMORY.TXT and ends with their number. "run" writes
// START.TXT: whether the statics were constructed on this thread before WinMain, what WinMain
// was given; it ends with 7 after registering two exit functions that, like the destructor of
// its static, add a line to the file. Built without the compiler's own forms of the memory
// functions, so the references stay loops and every call below reaches the start-up's.

#include <windows.h>

#include <string.h>

static const char kStartFile[] = "START.TXT";
static const char kMemoryFile[] = "MEMORY.TXT";

static void Append(const char* name, const char* text)
{
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    SetFilePointer(file, 0, nullptr, FILE_END);
    WriteFile(file, text, (DWORD)lstrlenA(text), &written, nullptr);
    CloseHandle(file);
}

static DWORD g_constructedOn; // the thread that ran the static's constructor

static struct Static {
    Static() { g_constructedOn = GetCurrentThreadId(); }
    ~Static() { Append(kStartFile, "destructor\r\n"); }
} g_static;

static void First() { Append(kStartFile, "first\r\n"); }
static void Second() { Append(kStartFile, "second\r\n"); }

// ---- memory functions

enum { BufferSize = 128, MaxCount = 72, MaxOffset = 16 };
typedef unsigned char Byte;

static int g_mismatches;

static void Mismatch(const char* function, int count, int from, int to)
{
    if (++g_mismatches > 20)
        return; // the first ones tell enough
    char line[80];
    wsprintfA(line, "%s count=%d from=%d to=%d\r\n", function, count, from, to);
    Append(kMemoryFile, line);
}

static void Fill(Byte* buffer)
{
    for (int i = 0; i < BufferSize; i++)
        buffer[i] = (Byte)(i * 7 + 1);
}

static bool Same(const Byte* a, const Byte* b)
{
    for (int i = 0; i < BufferSize; i++) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Every count and alignment, within one buffer so that the moves overlap either way; the
// bytes around the destination must stay as they were.
static void CheckCopies()
{
    Byte actual[BufferSize], expected[BufferSize], source[BufferSize];
    for (int count = 0; count <= MaxCount; count++) {
        for (int from = 0; from < MaxOffset; from++) {
            for (int to = 0; to < MaxOffset; to++) {
                Fill(actual);
                Fill(expected);
                memmove(actual + to, actual + from, (size_t)count);
                Fill(source);
                for (int i = 0; i < count; i++)
                    expected[to + i] = source[from + i];
                if (!Same(actual, expected))
                    Mismatch("memmove", count, from, to);

                // memcpy: from a separate buffer, never overlapping.
                Fill(actual);
                for (int i = 0; i < BufferSize; i++)
                    source[i] = (Byte)~actual[i];
                memcpy(actual + to, source + from, (size_t)count);
                Fill(expected);
                for (int i = 0; i < count; i++)
                    expected[to + i] = source[from + i];
                if (!Same(actual, expected))
                    Mismatch("memcpy", count, from, to);
            }
        }
    }
}

static void CheckFills()
{
    static const int values[] = {0, 0x5A, 0xFF, 0x1A5}; // only the low byte counts
    Byte actual[BufferSize], expected[BufferSize];
    for (int value : values) {
        for (int count = 0; count <= MaxCount; count++) {
            for (int to = 0; to < MaxOffset; to++) {
                Fill(actual);
                Fill(expected);
                memset(actual + to, value, (size_t)count);
                for (int i = 0; i < count; i++)
                    expected[to + i] = (Byte)value;
                if (!Same(actual, expected))
                    Mismatch("memset", count, value, to);
            }
        }
    }
}

static int Sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// Equal runs, and a first difference at every place with bytes compared as unsigned.
static void CheckComparesAndLengths()
{
    Byte a[BufferSize], b[BufferSize];
    for (int count = 0; count <= MaxCount; count++) {
        Fill(a);
        Fill(b);
        if (memcmp(a, b, (size_t)count) != 0)
            Mismatch("memcmp equal", count, 0, 0);
        for (int at = 0; at < count; at++) {
            Fill(b);
            a[at] = 0x80;
            b[at] = 0x01;
            b[count - 1 > at ? count - 1 : at] ^= 0x40; // a later difference must not count
            if (Sign(memcmp(a, b, (size_t)count)) != 1 || Sign(memcmp(b, a, (size_t)count)) != -1)
                Mismatch("memcmp", count, at, 0);
            Fill(a);
        }
    }

    char text[BufferSize];
    for (int length = 0; length <= MaxCount; length++) {
        for (int at = 0; at < MaxOffset; at++) {
            for (int i = 0; i < BufferSize; i++)
                text[i] = 'x';
            text[at + length] = 0;
            if (strlen(text + at) != (size_t)length)
                Mismatch("strlen", length, at, 0);
        }
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    if (lstrcmpA(commandLine, "memory") == 0) {
        DeleteFileA(kMemoryFile);
        CheckCopies();
        CheckFills();
        CheckComparesAndLengths();
        return g_mismatches;
    }

    DeleteFileA(kStartFile);
    char text[600];
    wsprintfA(text, "constructed=%d\r\ninstance=%d\r\ncommand=%s\r\nshow=%d\r\n",
              g_constructedOn == GetCurrentThreadId(), instance == GetModuleHandleA(nullptr),
              commandLine, show);
    Append(kStartFile, text);
    atexit(First);
    atexit(Second);
    return 7;
}
