// The snapshot driver and the system state store it writes.

#include "state_store.h"

#include "changes/change_records.h"
#include "file_table.h"
#include "objects/buffered_stream.h"
#include "objects/resource_file.h"
#include "registry_copy.h"
#include "resources/resource_ids.h"
#include "snapshot_worker.h"
#include "support/files.h"
#include "support/strings.h"
#include "system/change_monitor.h"
#include "system/drives.h"
#include "system/setup_state.h"
#include "system/startup_files.h"
#include "ui/createdir.h"
#include "ui/kit.h"
#include "ui/messagebox.h"
#include "ui/pathtext.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

const char StateStoreFileName[] = "CHMSYSST.DAT";

namespace {

const uint32_t kStoreBuffer = 1024;
const int kStoreSteps = 6; // four start-up files, the registry, the file table

struct StartupEntry {
    int Kind;
    const char* Key;
    int Error;
};

const StartupEntry kStartupEntries[] = {
    {StartupConfigSys, StoreConfigSysKey, StoreConfigError},
    {StartupAutoexecBat, StoreAutoexecBatKey, StoreAutoexecError},
    {StartupSystemIni, StoreSystemIniKey, StoreSystemIniError},
    {StartupWinIni, StoreWinIniKey, StoreWinIniError},
};

// The scan's status text, loaded at start-up so that it is there whatever the run meets later.
char* g_analyzingText = nullptr;

// The progress window's text line, shown at once.
void ShowPhaseText(HWND window, const char* text)
{
    if (window == nullptr)
        return;
    SetDlgItemPathText(window, IDC_PROGRESS_TEXT, text);
    PumpMessages(window, false);
}

void ShowPhase(HWND window, UINT text)
{
    char line[MaxMessageText];
    if (window != nullptr)
        ShowPhaseText(window, LoadText(text, line, sizeof(line)));
}

// The store's steps as the bar's percentage. Set outright rather than advanced, so that a
// late position post of the scan cannot throw the count off.
void ShowStep(HWND window, int step)
{
    if (window == nullptr)
        return;
    SetProgressPercent((step * 100 + kStoreSteps / 2) / kStoreSteps);
}

// One start-up file into its entry; a missing file gives no entry. *present tells whether
// the file counts as a step.
int StoreStartupFile(ResourceFile& store, Stream& output, const StartupEntry& file, bool* present)
{
    char path[MaxPath];
    StartupFilePath(file.Kind, path);
    *present = FileExists(path);
    if (!*present)
        return StoreOk;
    BufferedStream input(path, OpenRead | ShareRead, kStoreBuffer);
    if (input.Status != StreamOk)
        return file.Error;
    ResourceEntry* entry = store.BeginPut(file.Key);
    output.CopyFrom(input, 0);
    const uint8_t mark = StoreStartupEndMark;
    output.Write(&mark, sizeof(mark));
    if (input.Status != StreamOk) {
        store.Delete(file.Key);
        return file.Error;
    }
    store.EndPut(entry);
    return StoreOk;
}

void StoreRegistry(ResourceFile& store, Stream& output)
{
    RegKeyList snapshot;
    CaptureTopLevelKey(&snapshot, HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", SnapshotTypeMask);
    CaptureTopLevelKey(&snapshot, HKEY_CURRENT_USER, "HKEY_CURRENT_USER", SnapshotTypeMask);
    ResourceEntry* entry = store.BeginPut(StoreRegistryKey);
    snapshot.Store(output);
    store.EndPut(entry);
}

void StoreVersion(ResourceFile& store, Stream& output)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ResourceEntry* entry = store.BeginPut(StoreVersionKey);
    WriteStoreVersion(output, now.dwLowDateTime, now.dwHighDateTime);
    store.EndPut(entry);
}

// The message of a failed store: the store's full path for %f, the start-up file's name
// for %s.
void ShowStoreError(int error, const char* storePath, HWND owner)
{
    UINT text = error == StoreCreateError ? IDS_STORE_CREATE_ERROR : IDS_STORE_WRITE_ERROR;
    char startupPath[MaxPath] = "";
    for (const StartupEntry& file : kStartupEntries) {
        if (file.Error == error) {
            text = IDS_STORE_READ_ERROR;
            StartupFilePath(file.Kind, startupPath);
        }
    }
    const char* slash = StrFindLastChar(startupPath, '\\');
    const char* name = slash != nullptr ? slash + 1 : startupPath;

    char pathList[MaxPath + 1];
    StrCopyMax(pathList, storePath, MaxPath - 1);
    pathList[StrLength(pathList) + 1] = 0;
    MessageArg arguments[1] = {(MessageArg)name};
    ShowPathMessage(TextId(text), pathList, arguments, owner, MB_OK | MB_ICONSTOP);
}

} // namespace

void RegisterSnapshotTypes()
{
    RegisterChangeRecordTypes();
    RegisterRegistryCopyTypes();
}

int StoreSystemState(const char* path, HWND window)
{
    int error = StoreOk;
    int step = 0;
    ShowStep(window, step);
    {
        BufferedStream output(path, CreateReadWrite | ShareRead, kStoreBuffer);
        if (output.Status != StreamOk)
            return StoreCreateError; // nothing was created
        {
            ResourceFile store(&output);
            for (const StartupEntry& file : kStartupEntries) {
                bool present = false;
                if (error == StoreOk)
                    error = StoreStartupFile(store, output, file, &present);
                if (error == StoreOk && present)
                    ShowStep(window, ++step);
            }
            if (error == StoreOk) {
                ShowPhase(window, IDS_STORE_REGISTRY);
                StoreRegistry(store, output);
                ShowStep(window, ++step);
            }
            if (error == StoreOk) {
                ShowPhase(window, IDS_STORE_FILE_LIST);
                ResourceEntry* entry = store.BeginPut(StoreFileTableKey);
                WriteFileInfoTable(output, GetFileInfoTableObject());
                store.EndPut(entry);
                if (output.Status != StreamOk)
                    error = StoreWriteError;
                ShowStep(window, ++step);
            }
            if (error == StoreOk)
                StoreVersion(store, output);
        } // the resource file writes its index, trailer and header here
        // Those last writes and the final buffer count too: a store cut short is no store.
        output.Flush();
        if (error == StoreOk && output.Status != StreamOk)
            error = StoreWriteError;
    }
    if (error != StoreOk)
        DeleteFileA(path);
    return error;
}

void StartSnapshotModule()
{
    if (g_analyzingText == nullptr)
        g_analyzingText = LoadTextCopy(IDS_ANALYZING_FILE_SYSTEM);
}

void DoneSnapshotModule()
{
    StrRelease(g_analyzingText);
    g_analyzingText = nullptr;
}

bool WriteStateStore(SnapshotWorker& worker, HWND window, const char* monitorDir)
{
    if (!worker.EnsureStarted())
        return false; // the worker has reported its failed scan
    if (!worker.HasFinishedOk()) {
        if (g_analyzingText != nullptr)
            ShowPhaseText(window, g_analyzingText);
        else
            ShowPhase(window, IDS_ANALYZING_FILE_SYSTEM);
        worker.WaitWithProgress(window);
        // The only look at Cancel: once the store has begun it runs to its end. A scan that
        // failed has shown its message and does not stop the store.
        if (CancelRequested)
            return false;
    }
    ShowPhase(window, IDS_STORE_SYSTEM_FILES);
    char path[MaxPath];
    StrCopyMax(path, monitorDir, MaxPath - 1);
    StrAppendMax(path, StateStoreFileName, MaxPath - 1);
    int error = StoreSystemState(path, window);
    if (error != StoreOk) {
        ShowStoreError(error, path, window);
        return false;
    }
    return true;
}

bool EnsureChangeMonitorDir(char* path)
{
    char directory[MaxPath];
    if (!GetChangeMonitorDir(directory))
        return false;
    if (!DirectoryExists(directory)) {
        RemoveBackslash(directory);
        if (CreateDirectoryPath(directory, false, true) != 1)
            return false;
        RecordChangeMonitorDir(directory);
        AddBackslash(directory);
    }
    if (path != nullptr)
        StrCopy(path, directory);
    return true;
}

bool TakeSnapshot(const char* directory)
{
    char savedSourceDir[MaxPath];
    StrCopyMax(savedSourceDir, SourceDir, MaxPath - 1);
    StrCopyMax(SourceDir, directory, MaxPath - 1);

    bool result = false;
    char monitorDir[MaxPath];
    if (EnsureChangeMonitorDir(monitorDir)) {
        InitFileInfoTableModule();
        RegisterSnapshotTypes();
        {
            SnapshotWorker worker;
            if (worker.Start()) {
                OpenProgress(SnapshotDialogProc, TextId(IDS_CREATING_SNAPSHOT));
                result = WriteStateStore(worker, ProgressWindow, monitorDir);
                SendMessageA(BackgroundWindow, UM_SETVALUE, 0, -1);
                CloseProgress();
                // The scan's table is saved whenever the scan succeeded, whatever became of
                // the store.
                if (worker.HasFinishedOk() || worker.Result())
                    SaveFileInfoTable();
            }
        } // the worker's Done stops a scan that is still running
        ReleaseFileInfoTable(false);
        DoneFileInfoTableModule();
    }

    StrCopyMax(SourceDir, savedSourceDir, MaxPath - 1);
    return result;
}
