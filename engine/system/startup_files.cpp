// The full paths of the start-up files.

#include "startup_files.h"

#include "drives.h"
#include "setup_state.h"
#include "support/strings.h"

char* StartupFilePath(int kind, char* buffer)
{
    static const char* const kNames[] = {"CONFIG.SYS", "AUTOEXEC.BAT", "SYSTEM.INI", "WIN.INI"};
    buffer[0] = 0;
    if (kind < StartupConfigSys || kind > StartupWinIni)
        return buffer;
    if (kind <= StartupAutoexecBat) {
        buffer[0] = BootDrive();
        StrCopy(buffer + 1, ":\\");
    } else {
        StrCopyMax(buffer, WindowsDir, MaxPath - 1);
    }
    return StrAppendMax(buffer, kNames[kind], MaxPath - 1);
}
