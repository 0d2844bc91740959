// The message functions every part of the engine calls, over ShowMessageBox.

#include "messagebox.h"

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
    // The owner stays this box's own: MessageOwner is not lent out for its time, since the
    // snapshot worker shows a box too, and two boxes that end in the other order would put
    // back each other's owner and leave MessageOwner on a window that is destroyed later.
    if (owner == nullptr)
        owner = g_messageOwner;
    // A window destroyed since (the progress window the worker read) owns nothing: the box
    // would not come up at all.
    if (owner != nullptr && !IsWindow(owner))
        owner = nullptr;

    char text[512];
    FormatMessageText(text, sizeof(text), message, arguments);
    char caption[128];
    LoadText(IDS_APP_TITLE, caption, sizeof(caption));
    int result = ShowMessageBox(owner, text, caption, flags);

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
