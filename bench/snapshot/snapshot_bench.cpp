// Snapshot benchmark, run on the Wine test bed by scripts/bench-snapshot (never by ctest):
// the first scan and the rescan of C: beside a bare FindFirstFile walk of the same drive in
// the same run, the registry capture and store beside regedit's export of the same two roots
// (best of three each), and the peak memory per file of the table. Prints the tables of
// docs/PERFORMANCE.md.
//
//   SNAPBENCH.EXE [files]    files to make under C:\norvo-bench\ (default 50000; kept
//                            between runs, made again when the count differs)

#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/setup_dirs.h"
#include "objects/buffered_stream.h"
#include "snapshot/file_table.h"
#include "snapshot/registry_copy.h"
#include "snapshot/scanner.h"
#include "support/strings.h"

namespace {

const char kTreeDir[] = "C:\\norvo-bench\\tree\\";
const int kFilesPerFolder = 100;
const int kFoldersPerGroup = 10;

double Seconds()
{
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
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

} // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? atoi(argv[1]) : 50000;
    MakeTree(files);
    StrCopy(SourceDir, "C:\\norvo-bench\\"); // NORVO.FIT goes here
    InitFileInfoTableModule();

    // Best of three of each, the walk first so that every run finds the directories cached.
    const int runs = 3;
    WalkDrive();
    double walk = 1e9, scan = 1e9, load = 1e9, rescan = 1e9;
    long walked = 0, scanned = 0;
    int result = 0, rescanResult = 0;
    SIZE_T before = 0, peak = 0;
    for (int run = 0; run < runs; run++) {
        double start = Seconds();
        walked = WalkDrive();
        walk = std::min(walk, Seconds() - start);

        DeleteFileA(FileInfoTablePath);
        before = PrivateBytes(false);
        start = Seconds();
        result = RefreshFileInfoTable(KeepGoing);
        scan = std::min(scan, Seconds() - start);
        peak = PrivateBytes(true);
        scanned = FilesIn(GetFileInfoTableObject()->Roots[0]);
        SaveFileInfoTable();
        ReleaseFileInfoTable(false);

        start = Seconds();
        LoadFileInfoTable();
        load = std::min(load, Seconds() - start);
        EmptyFileInfoTable();

        start = Seconds();
        rescanResult = RefreshFileInfoTable(KeepGoing);
        rescan = std::min(rescan, Seconds() - start);
        ReleaseFileInfoTable(false);
    }

    // Best of three each, taken in turns, so that both find the registry equally warm.
    RegisterRegistryCopyTypes();
    double capture = 1e9, regedit = 1e9;
    for (int run = 0; run < runs; run++) {
        double start = Seconds();
        {
            BufferedStream output("C:\\norvo-bench\\registry.bin", CreateReadWrite | ShareRead, 1024);
            RegKeyList snapshot;
            CaptureTopLevelKey(&snapshot, HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", SnapshotTypeMask);
            CaptureTopLevelKey(&snapshot, HKEY_CURRENT_USER, "HKEY_CURRENT_USER", SnapshotTypeMask);
            snapshot.Store(output);
        }
        capture = std::min(capture, Seconds() - start);
        double exported = Run("regedit.exe /E C:\\norvo-bench\\machine.reg HKEY_LOCAL_MACHINE");
        exported += Run("regedit.exe /E C:\\norvo-bench\\user.reg HKEY_CURRENT_USER");
        regedit = std::min(regedit, exported);
    }
    DoneFileInfoTableModule();

    printf("| Step | Time | Against the walk |\n|---|---|---|\n");
    printf("| bare FindFirstFile walk of C: (%ld files) | %.2f s | 1.00 |\n", walked, walk);
    printf("| first scan, no NORVO.FIT (%ld files, result %d) | %.2f s | %.2f (goal 1.25) |\n", scanned,
           result, scan, scan / walk);
    printf("| rescan from NORVO.FIT (result %d) | %.2f s | %.2f (goal 1.1) |\n", rescanResult, rescan,
           rescan / walk);
    printf("| of which reading NORVO.FIT | %.2f s | %.2f |\n", load, load / walk);
    printf("\n| Registry, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER | Time |\n|---|---|\n");
    printf("| capture and store | %.2f s |\n| regedit /E of both roots | %.2f s |\n", capture, regedit);
    printf("\nPeak memory of the first scan: %.0f bytes per file (%lu KB over %ld files)\n",
           (double)(peak - before) / (double)scanned, (unsigned long)((peak - before) / 1024), scanned);
    return 0;
}
