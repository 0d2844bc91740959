// The few engine functions that the readers under fuzzing link against but that belong to
// parts a host build has not got: the user-interface kit behind InstallArchive's default
// hooks (every target overrides the hooks, so reaching one of these is a fault of the
// target), the two string-table texts of the change records' value texts, the setup folders
// and a file helper of the file table's module.

#include <stdlib.h>

#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

char SourceDir[MaxPath];

HWND ProgressWindow;
bool CancelRequested;

const char* DefaultProductName()
{
    return "Unknown";
}

int ShowMessage(MessageRef, const MessageArg*, UINT, HWND)
{
    abort();
}

int ShowPathMessage(MessageRef, const char*, const MessageArg*, HWND, UINT)
{
    abort();
}

void PumpMessages(HWND, bool)
{
    abort();
}

void AdvanceProgress(int32_t)
{
    abort();
}

void SetProgressText(MessageRef, const MessageArg*)
{
    abort();
}

bool PaceProgress(int32_t)
{
    abort();
}

void PaceProgressText(const char*)
{
    abort();
}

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
