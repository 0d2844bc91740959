// The progress window's procedure while the snapshot runs: the worker's range and position
// commands; everything else as the standard progress window.

#include "resources/resource_ids.h"
#include "snapshot_worker.h"
#include "ui/kit.h"
#include "ui/progress.h"

// The first range of the process also shows the snapshot's slide; later ones keep it.
static bool g_slideShown;
// The position within the range the last command set; the kit only moves it by amounts.
static int32_t g_position;

static void SetRange(LPARAM high)
{
    SetProgressRange(0, (int32_t)high);
    g_position = 0;
    LPARAM slide = g_slideShown ? -1 : (LPARAM)MAKELONG(IDB_SLIDE_SNAPSHOT, 1);
    g_slideShown = true;
    SendMessageA(BackgroundWindow, UM_SETVALUE, 0, slide);
}

static void SetPosition(LPARAM position)
{
    AdvanceProgress((int32_t)position - g_position);
    g_position = (int32_t)position;
}

INT_PTR CALLBACK SnapshotDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == SnapshotProgressCommand) {
        if (HIWORD(wParam) == ProgressRange)
            SetRange(lParam);
        else if (HIWORD(wParam) == ProgressPosition)
            SetPosition(lParam);
        return TRUE;
    }
    return ProgressDialogProc(window, message, wParam, lParam);
}
