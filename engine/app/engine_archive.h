// The installation archive as the engine reads it: the reader's hooks wired to the progress
// window (paced progress and text line, its message pump, its Cancel) and to the message
// boxes, and the default product name as the title of an archive that names none.
#pragma once

#include "extraction/install_archive.h"

class EngineArchive : public InstallArchive {
public:
    // Advances the progress window, and pumps through Idle, paced as PaceProgress paces them.
    void Progress(int32_t bytes) override;
    // A message box with the string-table text id, owned by nobody; returns the button
    // pressed. The prompt for the next disk comes with the exclamation sound.
    int Message(UINT id, const MessageArg* arguments, UINT flags) override;
    // The same for a text whose %f placeholder stands for fileName.
    int MessageWithFile(UINT id, const char* fileName, UINT flags) override;
    void Idle() override;      // pumps the progress window's messages without waiting
    bool Cancelled() override; // CancelRequested: the user has confirmed Cancel
    // The progress window's text line, paced as PaceProgressText paces it.
    void Notify(const char* path) override;
    const char* DefaultTitle() override; // DefaultProductName
};
