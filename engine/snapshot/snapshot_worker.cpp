// The snapshot's worker thread: start, progress, waiting, collecting and stopping.

#include "snapshot_worker.h"

#include "file_table.h"
#include "resources/resource_ids.h"
#include "scanner.h"
#include "ui/kit.h"
#include "ui/messages.h"
#include "ui/progress.h"

SnapshotWorker* SnapshotWorker::Active;

static const DWORD kWorkerStack = 8192;
static const DWORD kStopWait = 5000;    // ms a cancelled worker gets to end
static const DWORD kCollectWait = 1000; // ms for a thread that has posted its finish notice

SnapshotWorker::~SnapshotWorker()
{
    Stop();
}

HANDLE SnapshotWorker::SpawnThread()
{
    InitializeCriticalSection(&Lock);
    NotifyWindow = nullptr;
    DWORD id;
    HANDLE thread = CreateThread(nullptr, kWorkerStack, SnapshotThreadBody, nullptr, 0, &id);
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
    InterlockedAnd(&Flags, ~(WorkerFinishedOk | WorkerNotified));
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
    InterlockedAnd(&Flags, ~WorkerStarted);
    if (Active == this)
        Active = nullptr;
}

bool SnapshotWorker::Result()
{
    bool result = (Flags & WorkerFinishedOk) != 0;
    if (Thread == nullptr)
        return result;
    if (Flags & WorkerNotified) {
        InterlockedAnd(&Flags, ~WorkerNotified);
        WaitForSingleObject(Thread, kCollectWait);
    }
    DWORD exitCode;
    if (!GetExitCodeThread(Thread, &exitCode)) {
        Release();
    } else if (exitCode == 0) {
        InterlockedOr(&Flags, WorkerFinishedOk);
        result = true;
        Release();
    } else if (exitCode != STILL_ACTIVE) {
        ReportError((int32_t)exitCode);
        Release();
    }
    return result;
}

void SnapshotWorker::Stop()
{
    if (!(Flags & WorkerStarted))
        return;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (!SetEvent(CancelEvent) || WaitForSingleObject(Thread, kStopWait) != WAIT_OBJECT_0)
        TerminateThread(Thread, (DWORD)WorkerTerminatedExitCode);
    SetCursor(previous);
    Release();
}

bool SnapshotWorker::WaitWithProgress(HWND progressWindow)
{
    CancelRequested = false;
    SendMessageA(progressWindow, WM_COMMAND, MAKEWPARAM(SnapshotProgressCommand, ProgressRange),
                 100);
    SetNotifyWindow(progressWindow);
    while (!CancelRequested && IsRunning())
        PumpMessages(progressWindow, true);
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
    if (kind == ScanDirectoryDone) {
        EnterCriticalSection(&worker->Lock);
        if (worker->NotifyWindow != nullptr)
            PostMessageA(worker->NotifyWindow, WM_COMMAND,
                         MAKEWPARAM(SnapshotProgressCommand, ProgressPosition), (LPARAM)value);
        LeaveCriticalSection(&worker->Lock);
    }
    return worker->IsCancelled() ? 0 : 1;
}
