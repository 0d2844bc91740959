// Lines added to an INI file of the Windows directory (wininit.ini's [Rename] section).
#pragma once

#include "formats/inifile/text_file_model.h"

// AddIniLinesToFile for fileName in the Windows directory, e.g. ("Rename", "NUL", "C:\\X.TMP",
// "wininit.ini"). False as well when the Windows directory cannot be had or the path would not
// fit. Show no message.
bool AddIniLines(const char* section, const IniLine* lines, int count, const char* fileName);
bool AddIniLine(const char* section, const char* key, const char* value, const char* fileName);
