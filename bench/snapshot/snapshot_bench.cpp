// Snapshot benchmark, run on the Wine test bed by scripts/bench-snapshot (never by ctest):
// the first scan and the rescan of C: beside a bare FindFirstFile walk of the same drive in
// the same run, the registry capture and store beside a bare enumeration of the same keys and
// values (each list read to its end, as the capture reads it) and regedit's export of the same two roots (best of nine and five), and the peak memory
// per file of the table. Prints the tables of docs/PERFORMANCE.md and, on its last line, the
// goals' ratios.
//
//   SNAPBENCH.EXE [FILES [STEP]]   FILES: files to make under C:\norvo-bench\ (default 50000;
//                                  kept between runs, made again when the count differs);
//                                  STEP: one step run ten times for a profiler (ProfileStep)

#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/buffered_stream.h"
#include "snapshot/file_table.h"
#include "snapshot/registry_copy.h"
#include "snapshot/scanner.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "wine_clock.h"

namespace {

const char kTreeDir[] = "C:\\norvo-bench\\tree\\";
const int kFilesPerFolder = 100;
const int kFoldersPerGroup = 10;

// The goals, each against the bare walk or the bare enumeration (each list read to its end) of
// the same run.
const double kScanGoal = 1.15;
const double kRescanGoal = 1.10;
const double kRegistryGoal = 1.15;

double Seconds()
{
    return bench::ElapsedSeconds();
}

// Files of 0 to 4095 bytes in groups of folders, as a drive holds them.
void MakeTree(int files)
{
    std::string mark = std::string(kTreeDir) + "count.txt";
    FILE* marker = fopen(mark.c_str(), "r");
    int made = 0;
    if (marker != nullptr) {
        if (fscanf(marker, "%d", &made) != 1)
            made = 0;
        fclose(marker);
    }
    if (made == files)
        return;
    fprintf(stderr, "making %d files under %s ...\n", files, kTreeDir);
    CreateDirectoryA("C:\\norvo-bench\\", nullptr);
    CreateDirectoryA(kTreeDir, nullptr);
    std::vector<char> data(4096, 'x');
    for (int i = 0; i < files; i++) {
        int folder = i / kFilesPerFolder, group = folder / kFoldersPerGroup;
        char path[MaxPath];
        wsprintfA(path, "%sgroup%03d\\", kTreeDir, group);
        CreateDirectoryA(path, nullptr);
        wsprintfA(path + lstrlenA(path), "folder%04d\\", folder);
        CreateDirectoryA(path, nullptr);
        wsprintfA(path + lstrlenA(path), "A file with a long name %06d.dat", i);
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written;
        WriteFile(file, data.data(), (DWORD)(i * 7919 % 4096), &written, nullptr);
        CloseHandle(file);
    }
    marker = fopen(mark.c_str(), "w");
    fprintf(marker, "%d\n", files);
    fclose(marker);
}

// The bare walk: every directory of C: listed once, nothing kept but a count.
long WalkDrive()
{
    long files = 0;
    std::vector<std::string> work = {"C:\\"};
    WIN32_FIND_DATAA data;
    while (!work.empty()) {
        std::string dir = work.back();
        work.pop_back();
        HANDLE search = FindFirstFileA((dir + "*.*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
                    work.push_back(dir + data.cFileName + "\\");
            } else {
                files++;
            }
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    return files;
}

// The bare enumeration: every subkey opened, listed and closed, every value's name, type and
// data read (in one call when they fit 4 KB, as the capture reads them), nothing kept. With
// counted, each key's lists are read as far as RegQueryInfoKeyA counts them (which misses what
// is added meanwhile); without, each list is read until the call that finds its end, as the
// capture reads them.
long EnumerateKey(HKEY key, bool counted)
{
    DWORD subkeys = MAXDWORD, values = MAXDWORD;
    if (counted && RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                    nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        subkeys = values = MAXDWORD;
    long items = 0;
    char name[MaxPath];
    for (DWORD index = 0; index < subkeys && RegEnumKeyA(key, index, name, sizeof(name)) == ERROR_SUCCESS;
         index++) {
        HKEY subkey;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &subkey) == ERROR_SUCCESS) {
            items += 1 + EnumerateKey(subkey, counted);
            RegCloseKey(subkey);
        }
    }
    static uint8_t scratch[4096];
    std::vector<uint8_t> large;
    for (DWORD index = 0; index < values; index++) {
        DWORD nameLength = sizeof(name), type = 0, size = sizeof(scratch);
        LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, scratch, &size);
        if (result == ERROR_MORE_DATA) {
            nameLength = sizeof(name);
            size = 0;
            if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                continue;
            large.resize(size);
            nameLength = sizeof(name);
            result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, large.data(), &size);
        }
        if (result != ERROR_SUCCESS)
            break;
        items++;
    }
    return items;
}

int32_t KeepGoing(uint8_t, uintptr_t)
{
    return 1;
}

long FilesIn(DirContents* contents)
{
    long files = 0;
    for (int32_t i = 0; i < contents->Count; i++) {
        TableEntry* entry = contents->EntryAt(i);
        files += entry->Key.Kind == EntryDirectory ? FilesIn(&static_cast<DirEntry*>(entry)->Contents) : 1;
    }
    return files;
}

SIZE_T PrivateBytes(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return peak ? counters.PeakPagefileUsage : counters.PagefileUsage;
}

double Run(const char* commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    std::string line = commandLine;
    double start = Seconds();
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Seconds() - start;
}

void CaptureAndStore()
{
    BufferedStream output("C:\\norvo-bench\\registry.bin", CreateReadWrite | ShareRead, 1024);
    RegKeyList snapshot;
    CaptureTopLevelKey(&snapshot, HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", SnapshotTypeMask);
    CaptureTopLevelKey(&snapshot, HKEY_CURRENT_USER, "HKEY_CURRENT_USER", SnapshotTypeMask);
    snapshot.Store(output);
}

// One step ten times over, for a profiler to watch: "walk", "scan" (the first scan), "rescan"
// (reading NORVO.FIT included), "load", "enumerate" (the bare enumeration, to each list's end) or
// "capture".
int ProfileStep(const char* step)
{
    bool known = true;
    for (int run = 0; run < 10 && known; run++) {
        if (lstrcmpA(step, "walk") == 0) {
            WalkDrive();
        } else if (lstrcmpA(step, "scan") == 0) {
            DeleteFileA(FileInfoTablePath);
            RefreshFileInfoTable(KeepGoing);
            ReleaseFileInfoTable(false);
        } else if (lstrcmpA(step, "rescan") == 0 || lstrcmpA(step, "load") == 0) {
            if (run == 0) {
                RefreshFileInfoTable(KeepGoing);
                SaveFileInfoTable();
                ReleaseFileInfoTable(false);
            }
            if (lstrcmpA(step, "load") == 0) {
                LoadFileInfoTable();
                EmptyFileInfoTable();
            } else {
                RefreshFileInfoTable(KeepGoing);
                ReleaseFileInfoTable(false);
            }
        } else if (lstrcmpA(step, "enumerate") == 0) {
            EnumerateKey(HKEY_LOCAL_MACHINE, false);
            EnumerateKey(HKEY_CURRENT_USER, false);
        } else if (lstrcmpA(step, "capture") == 0) {
            CaptureAndStore();
        } else {
            known = false;
        }
    }
    DoneFileInfoTableModule();
    if (!known)
        fprintf(stderr, "steps: walk, scan, rescan, load, enumerate, capture\n");
    return known ? 0 : 2;
}

// A step's best elapsed time over the runs and its best processor time (bench/wine_clock.h):
// the processor time of the wineserver and the display counts whatever else they did
// meanwhile (the server saves the registry now and then), so it too is taken at its lowest.
struct Step {
    double Best = 1e9;
    double BestCpu = 1e9;

    template <class Work> void Time(const bench::WorkClock& clock, Work work)
    {
        double cpuStart = clock.Available() ? clock.Seconds() : 0;
        double start = bench::ElapsedSeconds();
        work();
        Best = std::min(Best, bench::ElapsedSeconds() - start);
        if (clock.Available())
            BestCpu = std::min(BestCpu, clock.Seconds() - cpuStart);
    }
    double Cpu() const { return BestCpu < 1e9 ? BestCpu : 0; }
};

} // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? atoi(argv[1]) : 50000;
    MakeTree(files);
    StrCopy(SourceDir, "C:\\norvo-bench\\"); // NORVO.FIT goes here
    InitFileInfoTableModule();
    RegisterRegistryCopyTypes();
    bench::WorkClock clock;
    bool haveCpu = clock.Available();
    if (argc > 2)
        return ProfileStep(argv[2]);

    // Best of nine of each, the walk first so that every run finds the directories cached: a
    // step takes a fifth of a second, and on the shared machine only the best of many such
    // short steps says what the step costs.
    const int runs = 9;
    WalkDrive();
    Step walk, scan, load, rescan;
    long walked = 0, scanned = 0;
    int result = 0, rescanResult = 0;
    SIZE_T before = 0, peak = 0;
    for (int run = 0; run < runs; run++) {
        walk.Time(clock, [&] { walked = WalkDrive(); });

        DeleteFileA(FileInfoTablePath);
        before = PrivateBytes(false);
        scan.Time(clock, [&] { result = RefreshFileInfoTable(KeepGoing); });
        peak = PrivateBytes(true);
        scanned = FilesIn(GetFileInfoTableObject()->Roots[0]);
        SaveFileInfoTable();
        ReleaseFileInfoTable(false);

        load.Time(clock, [&] { LoadFileInfoTable(); });
        EmptyFileInfoTable();

        rescan.Time(clock, [&] { rescanResult = RefreshFileInfoTable(KeepGoing); });
        ReleaseFileInfoTable(false);
    }

    // Best of five each, taken in turns, so that all find the registry equally warm.
    const int registryRuns = 5;
    Step bare, toTheEnd, capture;
    double regedit = 1e9;
    long items = 0;
    for (int run = 0; run < registryRuns; run++) {
        bare.Time(clock, [&] { items = EnumerateKey(HKEY_LOCAL_MACHINE, true) + EnumerateKey(HKEY_CURRENT_USER, true); });
        toTheEnd.Time(clock, [&] { EnumerateKey(HKEY_LOCAL_MACHINE, false) + EnumerateKey(HKEY_CURRENT_USER, false); });
        capture.Time(clock, CaptureAndStore);
        double exported = Run("regedit.exe /E C:\\norvo-bench\\machine.reg HKEY_LOCAL_MACHINE");
        exported += Run("regedit.exe /E C:\\norvo-bench\\user.reg HKEY_CURRENT_USER");
        regedit = std::min(regedit, exported);
    }
    DoneFileInfoTableModule();

    auto row = [&](const char* name, const Step& step, const Step& base, double goal) {
        printf("| %s | %.3f s | %.3f | %.3f s | %.3f |", name, step.Best, step.Best / base.Best,
               step.Cpu(), haveCpu ? step.Cpu() / base.Cpu() : 0.0);
        if (goal > 0)
            printf(" at most %.2f |\n", goal);
        else
            printf(" |\n");
    };
    printf("| Step | Elapsed, best of %d | Against the walk | Processor time, best | Against the walk | Goal |\n"
           "|---|---:|---:|---:|---:|---|\n", runs);
    char label[128];
    snprintf(label, sizeof label, "bare FindFirstFile walk of C: (%ld files)", walked);
    row(label, walk, walk, 0);
    snprintf(label, sizeof label, "first scan, no NORVO.FIT (%ld files, result %d)", scanned, result);
    row(label, scan, walk, kScanGoal);
    snprintf(label, sizeof label, "rescan from NORVO.FIT (result %d)", rescanResult);
    row(label, rescan, walk, kRescanGoal);
    row("- of which reading NORVO.FIT", load, walk, 0);
    printf("\n| Registry, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (%ld keys and values) | Elapsed, best of %d "
           "| Against the bare enumeration | Processor time, best | Against the bare enumeration | Goal |\n"
           "|---|---:|---:|---:|---:|---|\n", items, registryRuns);
    row("bare enumeration (each list read to its end)", toTheEnd, toTheEnd, 0);
    row("bare enumeration (lists read as far as counted)", bare, toTheEnd, 0);
    row("capture and store", capture, toTheEnd, kRegistryGoal);
    printf("| regedit /E of both roots | %.3f s | %.3f | | | |\n", regedit, regedit / toTheEnd.Best);
    printf("\nProcessor time: this program%s. regedit's own is not known here.\n",
           clock.OtherProcesses() != 0 ? ", the prefix's wineserver and the display server"
                                       : " only (NORVO_BENCH_PIDS unset)");
    printf("Peak memory of the first scan: %.0f bytes per file (%lu KB over %ld files)\n",
           (double)(peak - before) / (double)scanned, (unsigned long)((peak - before) / 1024), scanned);
    auto verdict = [](double ratio, double goal) { return ratio <= goal ? "met" : "NOT met"; };
    double scanRatio = scan.Best / walk.Best, rescanRatio = rescan.Best / walk.Best;
    double captureRatio = capture.Best / toTheEnd.Best;
    printf("Goals, elapsed: first scan %.2f x the walk (at most %.2f: %s); rescan %.2f x (at most %.2f: %s); "
           "registry %.2f x the bare enumeration (at most %.2f: %s) and %.2f x regedit (below 1: %s)",
           scanRatio, kScanGoal, verdict(scanRatio, kScanGoal), rescanRatio, kRescanGoal,
           verdict(rescanRatio, kRescanGoal), captureRatio, kRegistryGoal,
           verdict(captureRatio, kRegistryGoal), capture.Best / regedit, verdict(capture.Best / regedit, 0.9999));
    if (haveCpu) {
        double scanCpu = scan.Cpu() / walk.Cpu(), rescanCpu = rescan.Cpu() / walk.Cpu();
        double captureCpu = capture.Cpu() / toTheEnd.Cpu();
        printf("; processor time: first scan %.2f x (%s), rescan %.2f x (%s), registry %.2f x (%s)",
               scanCpu, verdict(scanCpu, kScanGoal), rescanCpu, verdict(rescanCpu, kRescanGoal),
               captureCpu, verdict(captureCpu, kRegistryGoal));
    }
    printf("\n");
    return 0;
}
