// Extraction benchmark, run on the Wine test bed by scripts/bench-extract (never by ctest):
// ExtractAll of an installation archive under the progress window, as the installation runs
// it, beside CopyFileA of the same decompressed files in the same run. The two alternate,
// three times each, and each one's best pass counts. Prints the table of docs/PERFORMANCE.md.
//
//   EXTRBENCH.EXE ARCHIVE WORK    ARCHIVE: the first volume (SETUP.I01); WORK: a folder,
//                                 ending in a backslash, that the passes write below

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "app/setup_dirs.h"
#include "archive/install_archive.h"
#include "archive/placement.h"
#include "ui/controls.h"
#include "ui/progress.h"

namespace {

const int kPasses = 3;

double Seconds()
{
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

struct FileItem {
    std::string name;
    uint64_t size;
};

// The files of a flat folder, in the order the system lists them.
std::vector<FileItem> ListFolder(const std::string& dir)
{
    std::vector<FileItem> files;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back({data.cFileName, (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow});
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return files;
}

void EmptyFolder(const std::string& dir)
{
    for (const FileItem& file : ListFolder(dir)) {
        SetFileAttributesA((dir + file.name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA((dir + file.name).c_str());
    }
    CreateDirectoryA(dir.c_str(), nullptr);
}

// The engine's archive, with the time spent in its progress and decoding hooks added up.
class TimedArchive : public InstallArchive {
public:
    double ProgressSeconds = 0, DecodeSeconds = 0;

    void Progress(int32_t bytes) override
    {
        double start = Seconds();
        InstallArchive::Progress(bytes);
        ProgressSeconds += Seconds() - start;
    }
    int DecodeInto(DecodingContext* context, const uint8_t* block, const uint8_t** output,
                   uint32_t blockSize) override
    {
        double start = Seconds();
        int produced = InstallArchive::DecodeInto(context, block, output, blockSize);
        DecodeSeconds += Seconds() - start;
        return produced;
    }
};

struct ExtractTimes {
    double Total = -1, Progress = 0, Decode = 0;
};

// One installation pass into dir; Total is -1 when it failed.
ExtractTimes ExtractPass(const char* archivePath, const std::string& dir)
{
    EmptyFolder(dir);
    ExtractTimes times;
    TimedArchive archive;
    if (!archive.Init(archivePath))
        return times;
    archive.SetTargetDir(dir.c_str());
    SetProgressRange(0, (int32_t)archive.TotalSize());
    double start = Seconds();
    bool done = ExtractAll(archive);
    double seconds = Seconds() - start;
    times.Total = done ? seconds : -1;
    times.Progress = archive.ProgressSeconds;
    times.Decode = archive.DecodeSeconds;
    return times;
}

// CopyFileA of every file of source into dir; its time, or -1 when a copy failed.
double CopyPass(const std::string& source, const std::vector<FileItem>& files, const std::string& dir)
{
    EmptyFolder(dir);
    double start = Seconds();
    for (const FileItem& file : files) {
        if (!CopyFileA((source + file.name).c_str(), (dir + file.name).c_str(), FALSE))
            return -1;
    }
    return Seconds() - start;
}

uint64_t FileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: EXTRBENCH.EXE ARCHIVE WORK\\\n");
        return 2;
    }
    const char* archivePath = argv[1];
    std::string work = argv[2];
    std::string extracted = work + "extract\\", copied = work + "copy\\";
    CreateDirectoryA(work.c_str(), nullptr);
    lstrcpyA(WindowsDir, (work + "windows\\").c_str());
    lstrcpyA(SystemDir, (work + "system\\").c_str());

    RegisterKitClasses();
    if (!OpenProgress(nullptr, "Installing ...")) {
        fprintf(stderr, "the progress window could not be opened\n");
        return 1;
    }

    double bestExtract = 0, bestCopy = 0;
    ExtractTimes best;
    std::vector<FileItem> files;
    for (int pass = 0; pass < kPasses; pass++) {
        ExtractTimes times = ExtractPass(archivePath, extracted);
        double extract = times.Total;
        if (extract < 0) {
            fprintf(stderr, "the extraction failed\n");
            return 1;
        }
        if (pass == 0)
            files = ListFolder(extracted);
        // The copy reads the bytes just extracted, as the installation wrote them.
        double copy = CopyPass(extracted, files, copied);
        if (copy < 0) {
            fprintf(stderr, "a copy failed\n");
            return 1;
        }
        printf("pass %d: ExtractAll %.2f s (progress hook %.2f s, decoding %.2f s), "
               "CopyFileA %.2f s\n", pass + 1, extract, times.Progress, times.Decode, copy);
        if (pass == 0 || extract < bestExtract)
            best = times;
        bestExtract = pass == 0 || extract < bestExtract ? extract : bestExtract;
        bestCopy = pass == 0 || copy < bestCopy ? copy : bestCopy;
    }
    CloseProgress();

    uint64_t bytes = 0;
    for (const FileItem& file : files)
        bytes += file.size;
    uint64_t archiveBytes = FileSizeOf(archivePath);
    printf("\n| Files | Bytes | Archive bytes |\n|---:|---:|---:|\n| %u | %llu | %llu |\n\n",
           (unsigned)files.size(), (unsigned long long)bytes, (unsigned long long)archiveBytes);
    printf("| Operation | Best of %d (s) | MB/s |\n|---|---:|---:|\n", kPasses);
    printf("| ExtractAll (progress window, decode, write, time stamps) | %.2f | %.1f |\n",
           bestExtract, bytes / 1e6 / bestExtract);
    printf("| - of which the progress hook (bar, message pump) | %.2f | |\n", best.Progress);
    printf("| - of which decoding | %.2f | |\n", best.Decode);
    printf("| CopyFileA of the same files | %.2f | %.1f |\n", bestCopy, bytes / 1e6 / bestCopy);
    printf("\nExtractAll takes %.2f x the time of the copy (goal: at most 1.3 x).\n",
           bestExtract / bestCopy);
    return 0;
}
