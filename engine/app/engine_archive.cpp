// The engine's wiring of the archive reader's hooks.

#include "engine_archive.h"

#include "resources/resource_ids.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

void EngineArchive::Progress(int32_t bytes)
{
    // Paced: a repaint and a pump for every block would cost as much as decoding it.
    if (PaceProgress(bytes))
        Idle();
}

int EngineArchive::Message(UINT id, const MessageArg* arguments, UINT flags)
{
    if (id == IDS_INSERT_DISK)
        MessageBeep(MB_ICONEXCLAMATION);
    return ShowMessage(TextId(id), arguments, flags, nullptr);
}

int EngineArchive::MessageWithFile(UINT id, const char* fileName, UINT flags)
{
    return ShowPathMessage(TextId(id), fileName, nullptr, nullptr, flags);
}

void EngineArchive::Idle()
{
    PumpMessages(ProgressWindow, false);
}

bool EngineArchive::Cancelled()
{
    return CancelRequested;
}

void EngineArchive::Notify(const char* path)
{
    PaceProgressText(path);
}

const char* EngineArchive::DefaultTitle()
{
    return DefaultProductName();
}
