// Adding lines to an INI file of the Windows directory (wininit.ini's [Rename] section).

#include "windows_ini.h"

#include <windows.h>

#include "support/files.h"
#include "support/strings.h"

bool AddIniLines(const char* section, const IniLine* lines, int count, const char* fileName)
{
    char path[MaxPath];
    UINT length = GetWindowsDirectoryA(path, MaxPath);
    if (length == 0 || length >= MaxPath - 1)
        return false; // no room left for a name
    AddBackslash(path);
    if (StrLength(path) + StrLength(fileName) > MaxPath - 1)
        return false; // a cut name would be another file
    StrAppend(path, fileName);
    return AddIniLinesToFile(path, FileExists(path), section, lines, count);
}

bool AddIniLine(const char* section, const char* key, const char* value, const char* fileName)
{
    IniLine line = {key, value};
    return AddIniLines(section, &line, 1, fileName);
}
