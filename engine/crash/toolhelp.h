// The system's process and module snapshots, bound by name at run time: Windows 95 has them
// in kernel32, and a system without them must still run the engine.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

// Return true to stop the walk.
typedef bool (*ProcessCallback)(const PROCESSENTRY32* process, void* context);
typedef bool (*ModuleCallback)(const MODULEENTRY32* module, void* context);

// True only when kernel32 and all five snapshot functions were found.
bool BindToolhelp();
// Drops the library reference; the entry points stay usable, as kernel32 never unloads.
void UnbindToolhelp();

// Each walk returns the callback's last result: false when the list ended, the snapshot
// failed, or the functions are not bound.
bool ForEachProcess(ProcessCallback callback, void* context);
bool ForEachModule(DWORD processId, ModuleCallback callback, void* context);
