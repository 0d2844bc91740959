// The snapshot's worker thread: start, progress, waiting, collecting and stopping.

#include "snapshot_worker.h"

#include "file_table.h"
#include "resources/resource_ids.h"
#include "scanner.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

SnapshotWorker* SnapshotWorker::Active;

static const DWORD kWorkerStack = 8192;
static const DWORD kStopWait = 5000;    // ms a cancelled worker gets to show it is at work
static const DWORD kCollectWait = 1000; // ms for a thread that has posted its finish notice
static const DWORD kStopLook = 100;     // ms between looks at a stopping worker

SnapshotWorker::~SnapshotWorker()
{
    Stop();
}

HANDLE SnapshotWorker::SpawnThread()
{
    InitializeCriticalSection(&Lock);
    NotifyWindow = nullptr;
    HANDLE thread = CreateThread(nullptr, kWorkerStack, SnapshotThreadBody, nullptr, 0, &ThreadId);
    if (thread == nullptr)
        DeleteCriticalSection(&Lock);
    return thread;
}

void SnapshotWorker::ReleaseHandles()
{
    DeleteCriticalSection(&Lock);
    CloseHandle(Thread);
}

void SnapshotWorker::Finished()
{
    // Flagged before the wake-up: the woken loop must find the thread finished, or it would
    // wait for a message that never comes.
    InterlockedOr(&Flags, WorkerNotified);
    EnterCriticalSection(&Lock);
    if (NotifyWindow != nullptr)
        PostMessageA(NotifyWindow, WM_NULL, 0, 0);
    LeaveCriticalSection(&Lock);
}

void SnapshotWorker::ReportError(int32_t)
{
    ShowError(TextId(IDS_FILE_TABLE_ERROR), nullptr);
}

void SnapshotWorker::NotifyWindowChanged()
{
}

bool SnapshotWorker::Start()
{
    // The cancel event, the flags and Active are in place before the thread can look at them.
    HANDLE cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (cancel == nullptr)
        return false;
    LONG previousFlags = Flags;
    SnapshotWorker* previousActive = Active;
    CancelEvent = cancel;
    Active = this;
    InterlockedOr(&Flags, WorkerStarted);
    InterlockedAnd(&Flags, ~(WorkerFinishedOk | WorkerNotified | WorkerStopping));
    HANDLE thread = SpawnThread();
    if (thread == nullptr) {
        CloseHandle(cancel);
        CancelEvent = nullptr;
        Active = previousActive;
        Flags = previousFlags;
        return false;
    }
    Thread = thread;
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    return true;
}

bool SnapshotWorker::EnsureStarted()
{
    if (Flags & WorkerFinishedOk)
        return true;
    if (Flags & WorkerStarted)
        return Result() || (Flags & WorkerStarted) != 0;
    return Start();
}

bool SnapshotWorker::IsRunning()
{
    return (Flags & WorkerStarted) && !(Flags & WorkerNotified)
        && WaitForSingleObject(Thread, 0) != WAIT_OBJECT_0;
}

bool SnapshotWorker::IsCancelled()
{
    return CancelEvent != nullptr && WaitForSingleObject(CancelEvent, 0) == WAIT_OBJECT_0;
}

void SnapshotWorker::SetNotifyWindow(HWND window)
{
    if (!(Flags & WorkerStarted)) {
        NotifyWindow = window; // no thread, so no lock and no one to post
        return;
    }
    EnterCriticalSection(&Lock);
    NotifyWindow = window;
    NotifyWindowChanged();
    SetThreadPriority(Thread, window != nullptr ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_LOWEST);
    LeaveCriticalSection(&Lock);
}

void SnapshotWorker::Release()
{
    CloseHandle(CancelEvent);
    CancelEvent = nullptr;
    ReleaseHandles();
    Thread = nullptr;
    NotifyWindow = nullptr;
    InterlockedAnd(&Flags, ~(WorkerStarted | WorkerStopping));
    if (Active == this)
        Active = nullptr;
}

bool SnapshotWorker::Result()
{
    bool result = (Flags & WorkerFinishedOk) != 0;
    if (Thread == nullptr)
        return result;
    // The notice stays until the thread is collected: a loop that waits for the worker must
    // go on finding it finished, even when its end takes longer than this wait.
    if (Flags & WorkerNotified)
        WaitDispatching(Thread, kCollectWait, nullptr, nullptr);
    DWORD exitCode;
    bool readable = GetExitCodeThread(Thread, &exitCode) != 0;
    if (readable && exitCode == STILL_ACTIVE)
        return result;
    InterlockedAnd(&Flags, ~WorkerNotified); // collected: the notice has been taken
    if (readable && exitCode == 0) {
        InterlockedOr(&Flags, WorkerFinishedOk);
        result = true;
    } else if (readable) {
        ReportError((int32_t)exitCode);
    }
    Release();
    return result;
}

// A window of the worker's own, such as the long-path warning, waits for the user: a worker
// showing one answers, however long the user takes.
static BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window))
        return TRUE;
    *(bool*)found = true;
    return FALSE;
}

bool SnapshotWorker::ShowsWindow()
{
    bool found = false;
    if (ThreadId != 0)
        EnumThreadWindows(ThreadId, FindVisibleWindow, (LPARAM)&found);
    return found;
}

bool SnapshotWorker::WaitForEnd()
{
    // Messages are dispatched all along: the worker may be sending its last command to the
    // background window, or showing a box whose owner lives on this thread.
    LONG work = FileTableWork;
    DWORD quietSince = GetTickCount();
    while (!WaitDispatching(Thread, kStopLook, nullptr, nullptr)) {
        if (FileTableWork != work || ShowsWindow()) {
            work = FileTableWork;
            quietSince = GetTickCount();
        } else if (GetTickCount() - quietSince >= kStopWait) {
            return false;
        }
    }
    return true;
}

void SnapshotWorker::EndHangingThread()
{
    // The worker has done nothing for the whole wait: it is inside a call that does not come
    // back (a listing on a failing disk), not inside the heap. Holding the program's locks
    // that it takes makes sure it is not inside one of them either, so that none of them is
    // left held for good.
    EnterCriticalSection(&TableLock);
    EnterCriticalSection(&Lock);
    TerminateThread(Thread, (DWORD)WorkerTerminatedExitCode);
    WaitForSingleObject(Thread, kStopWait);
    LeaveCriticalSection(&Lock);
    LeaveCriticalSection(&TableLock);
}

void SnapshotWorker::Stop()
{
    if (!(Flags & WorkerStarted))
        return;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Nothing behind the wait cursor takes input while the worker ends.
    bool wasDisabled = EnableWindow(BackgroundWindow, FALSE) != 0;
    InterlockedOr(&Flags, WorkerStopping);
    SetEvent(CancelEvent);
    // It is to end now, not after every other thread of the machine.
    SetThreadPriority(Thread, THREAD_PRIORITY_NORMAL);
    if (!WaitForEnd())
        EndHangingThread();
    if (!wasDisabled)
        EnableWindow(BackgroundWindow, TRUE);
    SetCursor(previous);
    Release();
}

bool SnapshotWorker::WaitWithProgress(HWND progressWindow)
{
    CancelRequested = false;
    SendMessageA(progressWindow, WM_COMMAND, MAKEWPARAM(SnapshotProgressCommand, ProgressRange),
                 100);
    SetNotifyWindow(progressWindow);
    // Woken by the thread's end as well as by messages: nothing depends on a finish notice
    // that a wait before this one may already have taken.
    while (!CancelRequested && IsRunning())
        WaitDispatching(Thread, INFINITE, progressWindow, &CancelRequested);
    SetNotifyWindow(nullptr);
    if (CancelRequested)
        return false;
    SendMessageA(progressWindow, WM_COMMAND,
                 MAKEWPARAM(SnapshotProgressCommand, ProgressPosition), 100);
    return Result();
}

DWORD WINAPI SnapshotThreadBody(LPVOID)
{
    SnapshotWorker* worker = SnapshotWorker::Active;
    int result = RefreshFileInfoTable(SnapshotProgress);
    if (!worker->IsCancelled())
        SendMessageA(BackgroundWindow, WM_COMMAND, ScanFinishedCommand, 0);
    worker->Finished();
    return (DWORD)result;
}

int32_t SnapshotProgress(uint8_t kind, uintptr_t value)
{
    SnapshotWorker* worker = SnapshotWorker::Active;
    if (worker == nullptr)
        return 0;
    if (kind == ScanNextEntry)
        return (worker->Flags & WorkerStopping) ? 0 : 1;
    if (kind == ScanDirectoryDone) {
        EnterCriticalSection(&worker->Lock);
        if (worker->NotifyWindow != nullptr)
            PostMessageA(worker->NotifyWindow, WM_COMMAND,
                         MAKEWPARAM(SnapshotProgressCommand, ProgressPosition), (LPARAM)value);
        LeaveCriticalSection(&worker->Lock);
    }
    return worker->IsCancelled() ? 0 : 1;
}
