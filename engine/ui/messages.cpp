// The message functions every part of the engine calls, over ShowMessageBox.

#include "messages.h"

#include "kit.h"
#include "pathtext.h"
#include "progress.h"
#include "resources/resource_ids.h"
#include "support/memory.h"

static HWND g_messageOwner;

HWND SetMessageOwner(HWND window)
{
    HWND previous = g_messageOwner;
    g_messageOwner = window;
    return previous;
}

int ShowMessage(MessageRef message, const MessageArg* arguments, UINT flags, HWND owner)
{
    // EnableWindow answers whether the window was disabled before.
    bool wasDisabled = EnableWindow(BackgroundWindow, FALSE) != 0;
    if (owner == nullptr && ProgressWindow != nullptr)
        owner = ProgressWindow;
    HWND previousOwner = g_messageOwner;
    if (owner != nullptr)
        g_messageOwner = owner;

    char text[512];
    FormatMessageText(text, sizeof(text), message, arguments);
    char caption[128];
    LoadText(IDS_APP_TITLE, caption, sizeof(caption));
    int result = ShowMessageBox(g_messageOwner, text, caption, flags);

    if (owner != nullptr)
        g_messageOwner = previousOwner;
    if (!wasDisabled)
        EnableWindow(BackgroundWindow, TRUE);
    UpdateWindow(BackgroundWindow);
    return result;
}

int ShowPathMessage(MessageRef message, const char* pathList, const MessageArg* arguments,
                    HWND owner, UINT flags)
{
    char* text = ExpandPathPlaceholders(message, pathList, (flags & BoxLarge) ? 300 : 240, owner);
    int result = ShowMessage(text, arguments, flags, owner);
    GeneralRelease(text);
    return result;
}

int ShowError(MessageRef message, HWND owner)
{
    return ShowMessage(message, nullptr, MB_OK | MB_ICONSTOP, owner);
}

int ShowWarning(MessageRef message, HWND owner)
{
    return ShowMessage(message, nullptr, MB_OK | MB_ICONEXCLAMATION, owner);
}
