// Process and module walks over the snapshot functions, looked up by name.

#include "toolhelp.h"

// Walks a snapshot of the system's processes or of one process's modules and hands the entries to
// a callback until it returns true. BindToolhelp fills the function pointers that both walks
// share, so it has to run first. Until then Walk finds null pointers and returns false without
// calling anything.
typedef HANDLE(WINAPI* CreateSnapshotFunction)(DWORD flags, DWORD processId);
typedef BOOL(WINAPI* ProcessWalkFunction)(HANDLE snapshot, PROCESSENTRY32* entry);
typedef BOOL(WINAPI* ModuleWalkFunction)(HANDLE snapshot, MODULEENTRY32* entry);

static HMODULE g_toolhelpLibrary;
static CreateSnapshotFunction g_createSnapshot;
static ProcessWalkFunction g_process32First;
static ProcessWalkFunction g_process32Next;
static ModuleWalkFunction g_module32First;
static ModuleWalkFunction g_module32Next;

template <typename Function>
static bool Bind(HMODULE library, const char* name, Function* function)
{
    *function = (Function)(void*)GetProcAddress(library, name);
    return *function != nullptr;
}

bool BindToolhelp()
{
    HMODULE library = LoadLibraryA("kernel32.dll");
    if (library == nullptr)
        return false;
    g_toolhelpLibrary = library;
    // Every lookup runs, so that a partial binding leaves what was found in place.
    bool bound = Bind(library, "CreateToolhelp32Snapshot", &g_createSnapshot);
    bound &= Bind(library, "Process32First", &g_process32First);
    bound &= Bind(library, "Process32Next", &g_process32Next);
    bound &= Bind(library, "Module32First", &g_module32First);
    bound &= Bind(library, "Module32Next", &g_module32Next);
    return bound;
}

void UnbindToolhelp()
{
    // The null check and the reset let a second call, or one without a binding, do nothing.
    if (g_toolhelpLibrary != nullptr) {
        FreeLibrary(g_toolhelpLibrary);
        g_toolhelpLibrary = nullptr;
    }
}

// One walk over a snapshot: the first/next pair, the entry with its size set, the callback.
template <typename Entry, typename Callback>
static bool Walk(DWORD flags, DWORD processId, BOOL(WINAPI* first)(HANDLE, Entry*),
                 BOOL(WINAPI* next)(HANDLE, Entry*), Callback callback, void* context)
{
    // Only the three functions of this walk count, so processes can be listed even when the module
    // pair was not found.
    if (g_createSnapshot == nullptr || first == nullptr || next == nullptr)
        return false;
    HANDLE snapshot = g_createSnapshot(flags, processId);
    // CreateToolhelp32Snapshot reports failure with this value, not with null.
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool stop = false;
    Entry entry;
    // The system's first call fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof(entry);
    // After the callback stops the walk, next still runs once before the test and may overwrite
    // entry: a callback has to copy what it wants to keep.
    for (BOOL more = first(snapshot, &entry); more && !stop; more = next(snapshot, &entry)) {
        stop = callback(&entry, context);
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
    return stop;
}

bool ForEachProcess(ProcessCallback callback, void* context)
{
    return Walk(TH32CS_SNAPPROCESS, 0, g_process32First, g_process32Next, callback, context);
}

bool ForEachModule(DWORD processId, ModuleCallback callback, void* context)
{
    return Walk(TH32CS_SNAPMODULE, processId, g_module32First, g_module32Next, callback, context);
}
