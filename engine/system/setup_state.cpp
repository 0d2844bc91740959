// The process-wide state of the system layer, and the folders filled once at start-up.

#include "setup_state.h"

#include <windows.h>

#include "support/strings.h"

char SourceDir[MaxPath];
char WindowsDir[MaxPath];
char SystemDir[MaxPath];
char TargetDir[MaxPath];
char UserName[MaxUserText];
char UserCompany[MaxUserText];

// The system's answer is the required size when the buffer is too small; such a folder is
// left empty rather than used unterminated. The backslash is added only where it fits.
static void EndWithBackslash(char* dir, UINT length)
{
    if (length == 0 || length >= MaxPath) {
        dir[0] = 0;
        return;
    }
    if (length < MaxPath - 1)
        AddBackslash(dir);
}

void FillSetupDirs()
{
    EndWithBackslash(WindowsDir, GetWindowsDirectoryA(WindowsDir, MaxPath));
    EndWithBackslash(SystemDir, GetSystemDirectoryA(SystemDir, MaxPath));

    char module[256];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof(module));
    if (length >= sizeof(module))
        length = sizeof(module) - 1; // cut short: older systems leave it unterminated
    module[length] = 0;
    char* lastBackslash = StrFindLastChar(module, '\\');
    size_t dirLength = lastBackslash != nullptr ? lastBackslash - module + 1 : 0;
    CopyCount(SourceDir, module, dirLength, MaxPath);
}
