// The snapshot's worker thread and driver: a scripted thread for the worker's own rules, then
// the real scan under the real progress window, with Cancel pressed as a user would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup_dirs.h"
#include "dialog_driver.h"
#include "resources/resource_ids.h"
#include "scan_fixture.h"
#include "snapshot/file_table.h"
#include "snapshot/scanner.h"
#include "snapshot/snapshot_worker.h"
#include "snapshot/state_store.h"
#include "snapshot_testing.h"
#include "support/strings.h"
#include "ui/kit.h"
#include "ui/progress.h"
#include "ui_fixtures.h"

namespace {

// ---- A scripted thread ---------------------------------------------------------------------

struct Script {
    HANDLE go = nullptr;        // the thread ends once this is set...
    bool untilCancel = false;   // ...or once the cancel event is
    DWORD exitCode = 0;
};
Script g_script;

DWORD WINAPI ScriptedBody(LPVOID)
{
    SnapshotWorker* worker = SnapshotWorker::Active;
    WaitForSingleObject(g_script.untilCancel ? worker->CancelEvent : g_script.go, INFINITE);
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
        DWORD id;
        return CreateThread(nullptr, 0, ScriptedBody, nullptr, 0, &id);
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
        DialogDriver driver([&](HWND box, int tick) {
            if (tick != 0)
                return;
            boxes.push_back(LookAtBox(box));
            Click(box, IDOK);
        });
        EXPECT_FALSE(worker.EnsureStarted()) << "a failed scan is not waited for";
        EXPECT_FALSE(worker.Result());
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error creating File Information Table");
    EXPECT_EQ(worker.Flags, 0);
    EXPECT_EQ(worker.Thread, nullptr);
}

TEST_F(Worker, StopTerminatesAWorkerThatDoesNotEnd)
{
    ScriptedWorker worker; // waits for go, which never comes
    ASSERT_TRUE(worker.Start());
    HANDLE thread = Keep(worker);
    worker.Stop();
    EXPECT_EQ(ExitCodeOf(thread), (DWORD)WorkerTerminatedExitCode);
    EXPECT_EQ(worker.Flags, 0);
    EXPECT_EQ(worker.Thread, nullptr);
    worker.Stop(); // a second stop has nothing to do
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

TEST_F(Snapshot, NoChangeMonitorFolderNoSnapshot)
{
    // A folder below a file cannot be made.
    ASSERT_TRUE(WriteTextFile(scratch_ / "blocked", "a file"));
    ASSERT_TRUE(monitorKey_.SetDir(scratch_ / "blocked\\CHGMON"));
    std::vector<std::string> texts;
    {
        DialogDriver driver([&](HWND dialog, int tick) {
            if (tick != 0)
                return;
            texts.push_back(LookAtBox(dialog).text);
            Click(dialog, IDOK);
        });
        EXPECT_FALSE(Take());
    }
    // The folder's own error is the placement's to show; the snapshot adds none.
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
