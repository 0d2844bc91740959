// The change monitor's data directory in the product key.

#include "change_monitor.h"

#include "product_key.h"
#include "setup_state.h"
#include "support/strings.h"

static const char kChangeMonitorSubkey[] = "ChangeMonitor";
static const char kChangeMonitorValue[] = "Dir";

bool GetChangeMonitorDir(char* path)
{
    char fallback[MaxPath];
    StrAppendMax(StrCopy(fallback, SourceDir), "CHGMON", sizeof fallback - 1);
    ReadProductString(kChangeMonitorSubkey, kChangeMonitorValue, fallback, MaxPath, path);
    size_t length = StrLength(path);
    if (length > 0 && path[length - 1] == '\\')
        return true;
    if (length + 1 >= MaxPath)
        return false;
    AddBackslash(path);
    return true;
}

bool RecordChangeMonitorDir(const char* directory)
{
    return WriteProductString(kChangeMonitorSubkey, kChangeMonitorValue, directory);
}
