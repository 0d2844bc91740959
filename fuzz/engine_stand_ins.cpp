// The few engine functions that the readers under fuzzing link against but that belong to
// parts a host build has not got: the two string-table texts of the change records' value
// texts, the setup folders (the archive reader resolves destinations in them) and a file
// helper of the file table's module.

#include <stdlib.h>

#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "ui/texts.h"

char SourceDir[MaxPath];
char WindowsDir[MaxPath];
char SystemDir[MaxPath];

bool DeleteFileForced(const char*)
{
    abort();
}

char* LoadText(UINT id, char* buffer, int size)
{
    const char* text = id == IDS_CHANGE_DEFAULT_VALUE ? "(Default)"
        : id == IDS_CHANGE_VALUE_NOT_SET             ? "(value not set)"
                                                      : nullptr;
    if (text == nullptr || size < 1)
        abort();
    return StrCopyMax(buffer, text, size - 1);
}
