// The snapshot's worker thread and driver: a scripted thread for the worker's own rules, then
// the real scan under the real progress window, with Cancel pressed as a user would.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "scan_fixture.h"
#include "snapshot/file_table.h"
#include "snapshot/scanner.h"
#include "snapshot/snapshot_worker.h"
#include "snapshot/state_store.h"
#include "snapshot_testing.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/texts.h"
#include "ui_fixtures.h"

namespace {

// ---- A scripted thread ---------------------------------------------------------------------

struct Script {
    HANDLE go = nullptr;        // the thread ends once this is set...
    bool untilCancel = false;   // ...or once the cancel event is
    bool finishFirst = false;   // posts its finish notice before it waits
    DWORD exitCode = 0;
    // What the thread does once it may end, before its finish notice: sends a command to
    // this window, shows a warning box, or works on the table for workMs whatever it is told.
    HWND sendTo = nullptr;
    bool warn = false;
    DWORD workMs = 0;
    bool askBeforeEachFile = false; // asks as the scan does before each file, until told to stop
};
Script g_script;

DWORD WINAPI ScriptedBody(LPVOID)
{
    SnapshotWorker* worker = SnapshotWorker::Active;
    if (g_script.finishFirst)
        worker->Finished();
    WaitForSingleObject(g_script.untilCancel ? worker->CancelEvent : g_script.go, INFINITE);
    if (g_script.sendTo != nullptr)
        SendMessageA(g_script.sendTo, WM_COMMAND, ScanFinishedCommand, 0);
    if (g_script.warn)
        ShowWarning(TextId(IDS_PATH_TOO_LONG), nullptr);
    while (g_script.askBeforeEachFile && SnapshotProgress(ScanNextEntry, 0) != 0)
        Sleep(1);
    for (DWORD start = GetTickCount(); GetTickCount() - start < g_script.workMs; Sleep(20))
        FileTableWork++;
    if (!g_script.finishFirst)
        worker->Finished();
    return g_script.exitCode;
}

// The worker with a thread body the test controls.
class ScriptedWorker : public SnapshotWorker {
public:
    HANDLE SpawnThread() override
    {
        InitializeCriticalSection(&Lock);
        NotifyWindow = nullptr;
        return CreateThread(nullptr, 0, ScriptedBody, nullptr, 0, &ThreadId);
    }
};

// The thread's handle, still valid after the worker has closed its own.
HANDLE Keep(SnapshotWorker& worker)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), worker.Thread, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

DWORD ExitCodeOf(HANDLE thread)
{
    WaitForSingleObject(thread, 10000);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

class Worker : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        g_script = Script();
        g_script.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        SetEvent(g_script.go);
        CloseHandle(g_script.go);
        ScanTest::TearDown();
    }

    static bool Ended(void* worker) { return !static_cast<SnapshotWorker*>(worker)->IsRunning(); }
};

TEST_F(Worker, ProgressReachesTheWindowOnlyWhileItWatches)
{
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_script.untilCancel = true;
    ScriptedWorker worker;
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(GetThreadPriority(worker.Thread), THREAD_PRIORITY_LOWEST);

    auto posted = [&]() {
        std::vector<std::pair<WPARAM, LPARAM>> messages;
        MSG message;
        while (PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            messages.push_back({message.wParam, message.lParam});
        return messages;
    };
    worker.SetNotifyWindow(window);
    EXPECT_EQ(GetThreadPriority(worker.Thread), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(SnapshotProgress(ScanDirectoryDone, 42), 1);
    EXPECT_EQ(SnapshotProgress(ScanEnteringDirectory, (uintptr_t)"C:\\"), 1);
    auto messages = posted();
    ASSERT_EQ(messages.size(), 1u) << "percentages only";
    EXPECT_EQ(messages[0].first, MAKEWPARAM(2100, 1));
    EXPECT_EQ(messages[0].second, 42);

    worker.SetNotifyWindow(nullptr);
    EXPECT_EQ(GetThreadPriority(worker.Thread), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(SnapshotProgress(ScanDirectoryDone, 43), 1);
    EXPECT_TRUE(posted().empty()) << "nothing after the window has gone";

    SetEvent(worker.CancelEvent);
    EXPECT_EQ(SnapshotProgress(ScanDirectoryDone, 44), 0) << "a cancelled worker tells the scan to stop";
    worker.Stop();
    DestroyWindow(window);
}

TEST_F(Worker, ResultKeepsARunningThreadAndCollectsAFinishedOne)
{
    ScriptedWorker worker;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.Result());
    EXPECT_NE(worker.Thread, nullptr);
    EXPECT_EQ(worker.Flags, WorkerStarted);

    SetEvent(g_script.go);
    ASSERT_TRUE(PumpUntil(Ended, &worker, 10000));
    EXPECT_TRUE(worker.Result());
    EXPECT_EQ(worker.Flags, WorkerFinishedOk);
    EXPECT_EQ(worker.Thread, nullptr);
    EXPECT_EQ(worker.CancelEvent, nullptr);
    EXPECT_TRUE(worker.HasFinishedOk());
    EXPECT_TRUE(worker.EnsureStarted()) << "a finished scan is not started again";
    EXPECT_EQ(worker.Thread, nullptr);
}

TEST_F(Worker, FailedScanIsReportedOnceWhenCollected)
{
    g_script.exitCode = 5;
    ScriptedWorker worker;
    ASSERT_TRUE(worker.Start());
    SetEvent(g_script.go);
    ASSERT_TRUE(PumpUntil(Ended, &worker, 10000));

    std::vector<BoxLook> boxes;
    {
        BoxRecorder recorder;
        EXPECT_FALSE(worker.EnsureStarted()) << "a failed scan is not waited for";
        EXPECT_FALSE(worker.Result());
        boxes = recorder.looks;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error creating File Information Table");
    EXPECT_EQ(worker.Flags, 0);
    EXPECT_EQ(worker.Thread, nullptr);
}

// Posts WM_NULL to the thread after timeoutMs unless the test is over by then: a wait that
// only such a message ends had nothing to wake it.
struct Watchdog {
    DWORD thread;
    HANDLE over;
    bool fired;
};

DWORD WINAPI WatchdogBody(LPVOID context)
{
    Watchdog* watchdog = static_cast<Watchdog*>(context);
    if (WaitForSingleObject(watchdog->over, 10000) == WAIT_TIMEOUT) {
        watchdog->fired = true;
        PostThreadMessageA(watchdog->thread, WM_NULL, 0, 0);
    }
    return 0;
}

DWORD WINAPI SetGoLater(LPVOID)
{
    Sleep(300);
    SetEvent(g_script.go);
    return 0;
}

static bool Notified(void* worker)
{
    return (static_cast<SnapshotWorker*>(worker)->Flags & WorkerNotified) != 0;
}

// A thread that has posted its finish notice but takes longer than Result's wait to end:
// the notice stays, so the waiting loop still sees a finished worker and waits for the
// thread itself, which wakes it when it ends.
TEST_F(Worker, AWorkerSlowToEndAfterItsNoticeIsStillWaitedFor)
{
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_script.finishFirst = true;
    ScriptedWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(PumpUntil(Notified, &worker, 10000));
    EXPECT_FALSE(worker.Result()) << "the thread has not ended yet";
    EXPECT_NE(worker.Flags & WorkerNotified, 0) << "its notice is kept";
    EXPECT_NE(worker.Thread, nullptr);

    Watchdog watchdog = {GetCurrentThreadId(), CreateEventA(nullptr, TRUE, FALSE, nullptr), false};
    DWORD id;
    HANDLE watcher = CreateThread(nullptr, 0, WatchdogBody, &watchdog, 0, &id);
    HANDLE setter = CreateThread(nullptr, 0, SetGoLater, nullptr, 0, &id);
    EXPECT_TRUE(worker.WaitWithProgress(window));
    SetEvent(watchdog.over);
    WaitForSingleObject(watcher, 20000);
    WaitForSingleObject(setter, 20000);
    CloseHandle(watcher);
    CloseHandle(setter);
    CloseHandle(watchdog.over);
    EXPECT_FALSE(watchdog.fired) << "the wait ended with the thread, not with a stray message";
    EXPECT_EQ(worker.Flags, WorkerFinishedOk);
    EXPECT_EQ(worker.Thread, nullptr);
    DestroyWindow(window);
}

TEST_F(Worker, StopTerminatesAWorkerThatDoesNotEnd)
{
    ScriptedWorker worker; // waits for go, which never comes, and does nothing else
    ASSERT_TRUE(worker.Start());
    HANDLE thread = Keep(worker);
    worker.Stop();
    EXPECT_EQ(ExitCodeOf(thread), (DWORD)WorkerTerminatedExitCode);
    EXPECT_EQ(worker.Flags, 0);
    EXPECT_EQ(worker.Thread, nullptr);
    worker.Stop(); // a second stop has nothing to do
}

// Closes the worker's box when the timer fires, as a user who reads it for a while would.
HWND g_workerBox;
void CALLBACK AnswerWorkerBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    PostMessageA(g_workerBox, WM_COMMAND, IDOK, 0);
}

static bool WorkerShowsABox(void*)
{
    g_workerBox = DialogOfAnotherThread();
    return g_workerBox != nullptr;
}

static bool SendIsWaiting(void*)
{
    return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
}

// Counts the worker's command at a window of this thread.
int g_received;
LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && wParam == ScanFinishedCommand)
        g_received++;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A worker that is told to stop while it waits for this thread, or for its user, or while it
// still works, answers: it is waited for, with messages dispatched, and ends by itself.
TEST_F(Worker, StopWaitsForAWorkerThatAnswers)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ReceiverProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NorvoTestReceiver";
    RegisterClassA(&windowClass);
    HWND receiver = CreateWindowA("NorvoTestReceiver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(receiver, nullptr);
    EnsureKitClasses();

    struct Case {
        const char* what;
        std::function<void()> arrange;    // the script
        std::function<void()> beforeStop; // brings the worker where the case wants it
    } cases[] = {
        {"sending its last command to this thread",
         [&] { g_script.sendTo = receiver; },
         [&] {
             SetEvent(g_script.go);
             DWORD start = GetTickCount();
             while (!SendIsWaiting(nullptr) && GetTickCount() - start < 10000)
                 Sleep(10);
             ASSERT_TRUE(SendIsWaiting(nullptr));
         }},
        {"showing a box that its user answers after the stop's wait",
         [&] { g_script.warn = true; },
         [&] {
             SetEvent(g_script.go);
             ASSERT_TRUE(PumpUntil(WorkerShowsABox, nullptr, 10000));
             SetTimer(nullptr, 0, 5500, AnswerWorkerBox);
         }},
        {"still at work on the table past the stop's wait",
         [&] { g_script.workMs = 6000; },
         [&] { SetEvent(g_script.go); }},
        {"listing a folder, asking before each file",
         [&] { g_script.askBeforeEachFile = true; },
         [&] { SetEvent(g_script.go); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_received = 0;
        HANDLE go = g_script.go;
        ResetEvent(go);
        g_script = Script();
        g_script.go = go;
        g_script.exitCode = 7;
        c.arrange();
        ScriptedWorker worker;
        ASSERT_TRUE(worker.Start());
        HANDLE thread = Keep(worker);
        c.beforeStop();
        worker.Stop();
        EXPECT_EQ(ExitCodeOf(thread), 7u) << "it ended by itself, it was not terminated";
        EXPECT_EQ(worker.Thread, nullptr);
        EXPECT_EQ(g_received, g_script.sendTo != nullptr ? 1 : 0);
    }
    DestroyWindow(receiver);
}

TEST_F(Worker, StopLetsACancelledWorkerEnd)
{
    g_script.untilCancel = true;
    g_script.exitCode = 7;
    HANDLE thread;
    {
        ScriptedWorker worker;
        ASSERT_TRUE(worker.Start());
        thread = Keep(worker);
    } // Done stops it
    EXPECT_EQ(ExitCodeOf(thread), 7u);
}

// ---- The real scan under the progress window --------------------------------------------------

// What the progress window and the background window were told.
struct Seen {
    std::vector<std::pair<int, LPARAM>> commands; // progress commands: notification, lParam
    int scanFinished = 0;                          // WM_COMMAND 300 at the background
    WNDPROC backgroundProc = nullptr;
};
Seen g_seen;

INT_PTR CALLBACK RecordingSnapshotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == SnapshotProgressCommand)
        g_seen.commands.push_back({HIWORD(wParam), lParam});
    return SnapshotDialogProc(window, message, wParam, lParam);
}

LRESULT CALLBACK RecordingBackgroundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && wParam == ScanFinishedCommand)
        g_seen.scanFinished++;
    return CallWindowProcA(g_seen.backgroundProc, window, message, wParam, lParam);
}

class Snapshot : public ScanTest {
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        RegisterSnapshotTypes();
        g_seen = Seen();
        g_seen.backgroundProc = (WNDPROC)SetWindowLongPtrA(background_.window(), GWLP_WNDPROC,
                                                          (LONG_PTR)RecordingBackgroundProc);
        MakeStartupFiles("c", "a", "s", "w");
    }
    void TearDown() override
    {
        CloseProgress();
        ScanTest::TearDown();
    }

    // The slide commands the background window got (UM_SETVALUE with lParam not 0).
    std::vector<LPARAM> Slides()
    {
        std::vector<LPARAM> slides;
        for (const auto& value : background_.values) {
            if (value.second != 0)
                slides.push_back(value.second);
        }
        return slides;
    }

    // TakeSnapshot brings the table's module up and down itself.
    bool Take()
    {
        DoneFileInfoTableModule();
        bool result = TakeSnapshot(scratch_.path().c_str());
        InitFileInfoTableModule();
        return result;
    }

    StandInBackground background_;
    ChangeMonitorKey monitorKey_;
};

const LPARAM kSnapshotSlide = MAKELONG(IDB_SLIDE_SNAPSHOT, 1);

TEST_F(Snapshot, WaitingFollowsTheScanToItsEnd)
{
    ASSERT_TRUE(OpenProgress(RecordingSnapshotProc, "snapshot"));
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        g_seen.commands.clear();
        SnapshotWorker worker;
        ASSERT_TRUE(worker.Start());
        EXPECT_TRUE(worker.WaitWithProgress(ProgressWindow));
        EXPECT_EQ(worker.Flags, WorkerFinishedOk);
        EXPECT_EQ(FileInfoTableUseCount, run + 1);
        ASSERT_GE(g_seen.commands.size(), 2u);
        EXPECT_EQ(g_seen.commands.front(), std::make_pair((int)ProgressRange, (LPARAM)100));
        EXPECT_EQ(g_seen.commands.back(), std::make_pair((int)ProgressPosition, (LPARAM)100));
        EXPECT_EQ(g_seen.scanFinished, run + 1);
    }
    // The first range of the process shows the snapshot's slide; the second stops it.
    EXPECT_EQ(Slides(), (std::vector<LPARAM>{kSnapshotSlide, -1}));
}

TEST_F(Snapshot, FinishedScanIsNotWaitedFor)
{
    ASSERT_TRUE(OpenProgress(RecordingSnapshotProc, "snapshot"));
    SnapshotWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(PumpUntil([](void* w) { return !static_cast<SnapshotWorker*>(w)->IsRunning(); }, &worker, 60000));
    CreateDirectoryTree(MonitorDir());
    EXPECT_TRUE(WriteStateStore(worker, ProgressWindow, MonitorDir().c_str()));
    for (const auto& command : g_seen.commands)
        EXPECT_NE(command.first, ProgressRange) << "no waiting loop ran";
    EXPECT_TRUE(FileIsThere(MonitorDir() + "CHMSYSST.DAT"));
    EXPECT_EQ(ItemText(ProgressWindow, IDC_PROGRESS_TEXT), "Store list of your files...");
    EXPECT_EQ(SendDlgItemMessageA(ProgressWindow, IDC_PROGRESS_BAR, UM_GETVALUE, 0, 0), 100) << "six steps of six";
}

// Presses Cancel on the progress window once the waiting loop runs (it clears the flag when
// it starts, and shows that it has by setting the bar's range), and Yes in the question that
// follows.
class CancelPresser {
public:
    CancelPresser()
        : driver_([this](HWND dialog, int tick) {
              if (dialog == ProgressWindow) {
                  if (!pressed_ && SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, UM_GETVALUE, 0, 0) >= 0) {
                      pressed_ = true;
                      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                  }
              } else if (tick == 0) {
                  question_ = LookAtBox(dialog).text;
                  Click(dialog, IDYES);
              }
          })
    {
    }
    const std::string& question() const { return question_; }

private:
    DialogDriver driver_;
    bool pressed_ = false;
    std::string question_;
};

// Holds TableLock from before the worker starts until the worker has been told to stop: the
// scan then waits at its first removal, as long as the test needs it to.
struct LockHolder {
    SnapshotWorker* worker;
    HANDLE held;
};

DWORD WINAPI HoldTableLockUntilCancel(LPVOID context)
{
    LockHolder* holder = static_cast<LockHolder*>(context);
    EnterCriticalSection(&TableLock);
    SetEvent(holder->held);
    while (holder->worker->CancelEvent == nullptr)
        Sleep(10);
    WaitForSingleObject(holder->worker->CancelEvent, 60000);
    LeaveCriticalSection(&TableLock);
    return 0;
}

// A file the table records in the scratch folder and that has gone since: the scan must
// remove its entry, under TableLock.
class CancelledSnapshot : public Snapshot {
protected:
    void SetUp() override
    {
        Snapshot::SetUp();
        ASSERT_TRUE(WriteTextFile(scratch_ / "stale.txt", "x"));
        ASSERT_EQ(RefreshFileInfoTable(nullptr), ScanCompleted);
        ASSERT_NE(FindTableEntry(scratch_ / "stale.txt"), nullptr);
        ASSERT_TRUE(DeleteFileA((scratch_ / "stale.txt").c_str()));
    }
};

TEST_F(CancelledSnapshot, CancelDuringTheScanLeavesTheWorkerToStop)
{
    ASSERT_TRUE(OpenProgress(RecordingSnapshotProc, "snapshot"));
    SnapshotWorker worker;
    LockHolder hold = {&worker, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    DWORD id;
    HANDLE holder = CreateThread(nullptr, 0, HoldTableLockUntilCancel, &hold, 0, &id);
    ASSERT_EQ(WaitForSingleObject(hold.held, 10000), WAIT_OBJECT_0);
    CloseHandle(hold.held);
    ASSERT_TRUE(worker.Start());
    {
        CancelPresser presser;
        EXPECT_FALSE(worker.WaitWithProgress(ProgressWindow));
        EXPECT_EQ(presser.question(), "Are you sure you want to Cancel the installation process?");
    }
    EXPECT_TRUE(worker.IsRunning()) << "the wait does not stop the worker";
    EXPECT_TRUE(CancelRequested);

    HANDLE thread = Keep(worker);
    worker.Stop();
    WaitForSingleObject(holder, 10000);
    CloseHandle(holder);
    EXPECT_EQ(ExitCodeOf(thread), (DWORD)ScanCancelled);
    EXPECT_TRUE(worker.Flags & WorkerNotified) << "the worker ended by itself, it was not terminated";
    EXPECT_EQ(g_seen.scanFinished, 0) << "a cancelled worker does not announce its end";
    EXPECT_EQ(FileInfoTableUseCount, 1) << "only the first, completed refresh counts";
}

TEST_F(Snapshot, TakeSnapshotWritesTheStoreAndTheTable)
{
    StrCopy(SourceDir, "C:\\original\\");
    DoneFileInfoTableModule();
    ASSERT_TRUE(TakeSnapshot(scratch_.path().c_str()));
    EXPECT_STREQ(SourceDir, "C:\\original\\");
    InitFileInfoTableModule();
    EXPECT_EQ(ProgressWindow, nullptr);
    EXPECT_EQ(FileInfoTableUseCount, 0);
    EXPECT_EQ(GetFileInfoTableObject()->RootCount, 0) << "released";
    EXPECT_EQ(g_seen.scanFinished, 1);
    EXPECT_EQ(Slides(), (std::vector<LPARAM>{kSnapshotSlide, -1}));

    std::string store = ReadFileBytes(MonitorDir() + "CHMSYSST.DAT");
    std::string table = ReadFileBytes(scratch_ / "NORVO.FIT");
    ASSERT_FALSE(table.empty());
    EXPECT_NE(store.find(table), std::string::npos) << "NORVO.FIT is the .FILES section";
    ParsedTable parsed = ParseFileTable(table);
    ASSERT_EQ(parsed.error, "");

    // A second snapshot starts from NORVO.FIT; its range no longer shows the slide.
    StrCopy(SourceDir, "C:\\original\\");
    ASSERT_TRUE(Take());
    EXPECT_EQ(Slides(), (std::vector<LPARAM>{kSnapshotSlide, -1, -1, -1}));
}

// The background window takes TableLock on the main thread when the progress window disables
// it, right after the worker has started: the worker then waits at its first removal until
// it is stopped.
LRESULT CALLBACK LockingBackgroundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENABLE && !wParam)
        EnterCriticalSection(&TableLock);
    return RecordingBackgroundProc(window, message, wParam, lParam);
}

TEST_F(CancelledSnapshot, CancelledSnapshotWritesNothing)
{
    // The driver's refresh starts from a NORVO.FIT that records stale.txt.
    SaveFileInfoTable();
    ReleaseFileInfoTable(false);
    const std::string table = ReadFileBytes(scratch_ / "NORVO.FIT");
    ASSERT_EQ(table.substr(0, 4), "Gnom");
    SetWindowLongPtrA(background_.window(), GWLP_WNDPROC, (LONG_PTR)LockingBackgroundProc);

    bool result;
    {
        CancelPresser presser;
        result = Take();
    }
    EXPECT_FALSE(result);
    EXPECT_FALSE(FileIsThere(MonitorDir() + "CHMSYSST.DAT"));
    EXPECT_EQ(ReadFileBytes(scratch_ / "NORVO.FIT"), table) << "the table file is not written";
    EXPECT_EQ(ProgressWindow, nullptr);
}

// The boxes of other threads than this one, answered from a timer of this thread while it
// waits for the worker.
struct OtherThreadBoxes {
    std::vector<HWND> boxes;
    std::vector<BoxLook> looks;
    std::vector<DWORD> threads;
};
OtherThreadBoxes g_otherBoxes;

void CALLBACK AnswerOtherThreadBox(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = DialogOfAnotherThread();
    if (box == nullptr)
        return;
    for (HWND seen : g_otherBoxes.boxes) {
        if (seen == box)
            return; // answered already, on its way out
    }
    g_otherBoxes.boxes.push_back(box);
    g_otherBoxes.looks.push_back(LookAtBox(box));
    g_otherBoxes.threads.push_back(GetWindowThreadProcessId(box, nullptr));
    Click(box, IDOK);
}

// The long-path warning is the one window the worker shows itself: it comes up on the worker's
// thread while this thread waits for it under the progress window, and once it is answered the
// scan goes on to its end.
TEST_F(Snapshot, LongPathWarningComesFromTheWorkerThread)
{
    LongPathFolder listed(scratch_.path(), 'L', 256, {"a", "toolong"});
    ASSERT_TRUE(listed.made());
    ASSERT_TRUE(OpenProgress(RecordingSnapshotProc, "snapshot"));
    g_otherBoxes = OtherThreadBoxes();
    SnapshotWorker worker;
    ASSERT_TRUE(worker.Start());
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerOtherThreadBox);
    EXPECT_TRUE(worker.WaitWithProgress(ProgressWindow));
    KillTimer(nullptr, timer);
    EXPECT_EQ(worker.Flags, WorkerFinishedOk);
    ASSERT_EQ(g_otherBoxes.looks.size(), 1u);
    EXPECT_EQ(g_otherBoxes.looks[0].text, "WARNING !!!  Too long file path encountered.\nRun Disk Recovery utility "
                                          "to check and recover you file system.");
    EXPECT_EQ(g_otherBoxes.looks[0].caption, "Norvo Setup Program");
    EXPECT_NE(g_otherBoxes.threads[0], GetCurrentThreadId());
}

// The store fails on a full disk after a scan that succeeded: the store's message, no
// snapshot, and NORVO.FIT written all the same.
TEST_F(Snapshot, StoreWriteErrorKeepsTheTable)
{
    ASSERT_TRUE(monitorKey_.SetDir(FullDiskDir()));
    std::vector<std::string> texts;
    {
        BoxRecorder recorder(&ProgressWindow);
        EXPECT_FALSE(Take());
        texts = recorder.texts();
    }
    ASSERT_EQ(texts.size(), 1u);
    // The store's full path: its folder, not the name alone.
    EXPECT_EQ(ShownWithPath(texts[0], "Error writing ", FullDiskDir() + "CHMSYSST.DAT", " file"), "");
    EXPECT_EQ(g_seen.scanFinished, 1);
    EXPECT_EQ(ProgressWindow, nullptr);
    ParsedTable parsed = ParseFileTable(ReadFileBytes(scratch_ / "NORVO.FIT"));
    EXPECT_EQ(parsed.error, "") << "NORVO.FIT is saved whatever became of the store";
    EXPECT_EQ(parsed.roots.size(), 1u);
}

TEST_F(Snapshot, NoChangeMonitorFolderNoSnapshot)
{
    // A folder below a file cannot be made.
    ASSERT_TRUE(WriteTextFile(scratch_ / "blocked", "a file"));
    ASSERT_TRUE(monitorKey_.SetDir(scratch_ / "blocked\\CHGMON"));
    std::vector<std::string> texts;
    {
        BoxRecorder recorder;
        EXPECT_FALSE(Take());
        texts = recorder.texts();
    }
    // The folder's own error is EnsureChangeMonitorDir's to show; the snapshot adds none.
    EXPECT_LE(texts.size(), 1u);
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("CHMSYSST.DAT"), std::string::npos) << text;
        EXPECT_EQ(text.find("File Information Table"), std::string::npos) << text;
    }
    EXPECT_TRUE(Slides().empty());
    EXPECT_EQ(g_seen.scanFinished, 0) << "no worker ran";
    EXPECT_FALSE(FileIsThere(scratch_ / "NORVO.FIT"));
}

} // namespace
