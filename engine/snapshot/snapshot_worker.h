// The worker thread of the system snapshot: it runs the file system scan while the main
// thread shows the progress window and, once the scan is over, writes the state store.
//
// Between the threads: the worker posts WM_COMMAND SnapshotProgressCommand (notification
// ProgressPosition, lParam the percentage) and a final WM_NULL to the notify window, and
// sends WM_COMMAND 300 to the background window once; the main thread stops it through a
// manual-reset cancel event.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "objects/object.h"

enum {
    SnapshotProgressCommand = 2100, // WM_COMMAND id of the progress messages
    ProgressRange = 0,              // notification: range 0 .. lParam
    ProgressPosition = 1,           // notification: position lParam
    ScanFinishedCommand = 300,      // WM_COMMAND sent to the background window; no action
    WorkerTerminatedExitCode = -3,  // a worker that did not stop in time
};

// Flag bits of the worker.
enum SnapshotWorkerFlags : LONG {
    WorkerFinishedOk = 1, // the scan ended with 0 (set when Result collects the thread)
    WorkerStarted = 2,    // a thread was started and not yet released
    WorkerNotified = 4,   // the thread has posted its finish notice
    // Stop is signalling the cancel event: the scan's question before each file is answered
    // from this bit, which costs nothing, where a look at the event is a system call.
    WorkerStopping = 8,
};

class SnapshotWorker : public Object {
public:
    HANDLE Thread = nullptr;
    DWORD ThreadId = 0;            // SpawnThread's; 0 when it gave none
    volatile LONG Flags = 0;     // SnapshotWorkerFlags; changed by both threads, atomically
    HANDLE CancelEvent = nullptr; // manual reset; signalled: the worker is to stop
    HWND NotifyWindow = nullptr;
    CRITICAL_SECTION Lock;       // guards NotifyWindow and the priority change; lives with Thread

    // The worker whose thread runs; the thread body and its progress callback reach it here.
    static SnapshotWorker* Active;

    SnapshotWorker() = default;
    ~SnapshotWorker() override; // slot 0, Done: Stop

    // Slots 1 to 5.
    // Initialises Lock, clears NotifyWindow and starts SnapshotThreadBody with an 8192-byte
    // stack. The handle, or 0 after deleting Lock again.
    virtual HANDLE SpawnThread();
    virtual void ReleaseHandles(); // deletes Lock, closes Thread
    // On the worker: flags the finish, then wakes the notify window's waiting pump.
    virtual void Finished();
    virtual void ReportError(int32_t code); // message 20402; the code is not shown
    virtual void NotifyWindowChanged();     // under Lock; nothing here

    // False when no thread could be started; nothing then changes.
    bool Start();
    // True when the scan has finished ok, or is still running; starts it when never started.
    bool EnsureStarted();
    bool IsRunning();
    bool IsCancelled();
    bool HasFinishedOk() const { return (Flags & WorkerFinishedOk) != 0; }
    // Raises the worker to normal priority while a window watches it.
    void SetNotifyWindow(HWND window);
    // The scan's outcome; collects (and releases) the thread once it has ended, showing
    // message 20402 for a failed scan. A thread that has posted its finish notice is waited
    // for up to 1 s (messages dispatched). A running thread is kept, with its notice, and the
    // result is false.
    bool Result();
    // Signals the cancel event and waits for the thread to end, dispatching messages (the
    // worker may be sending to this thread or showing a box). Only a worker that shows no sign
    // of work (FileTableWork) and no window of its own for 5 s is terminated, with
    // WorkerTerminatedExitCode, and only while this thread holds TableLock and Lock. Releases
    // it. Shows the wait cursor and keeps the background window disabled meanwhile.
    void Stop();
    // On the main thread, with the progress window: dispatches messages until the scan ends
    // (true when it succeeded) or the user cancels (false, the thread left running).
    bool WaitWithProgress(HWND progressWindow);

private:
    void Release();
    bool ShowsWindow();
    bool WaitForEnd(); // false when the worker has not answered for kStopWait
    void EndHangingThread();
};

// The thread body: RefreshFileInfoTable with SnapshotProgress; its result is the exit code.
DWORD WINAPI SnapshotThreadBody(LPVOID);
// The scan's progress callback: posts percentages to the active worker's notify window;
// 0 once the cancel event is signalled (before each file: once Stop has begun).
int32_t SnapshotProgress(uint8_t kind, uintptr_t value);

// The progress window's procedure during the snapshot: the progress commands above, the rest
// as ProgressDialogProc.
INT_PTR CALLBACK SnapshotDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
