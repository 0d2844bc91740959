// Where the start-up files are that the snapshot copies.
#pragma once

enum StartupFileKind {
    StartupConfigSys = 0,   // CONFIG.SYS in the boot drive's root
    StartupAutoexecBat = 1, // AUTOEXEC.BAT in the boot drive's root
    StartupSystemIni = 2,   // SYSTEM.INI in the Windows directory
    StartupWinIni = 3,      // WIN.INI in the Windows directory
};
// The file's full path into buffer (MaxPath bytes); an unknown kind gives "". Returns buffer.
char* StartupFilePath(int kind, char* buffer);
