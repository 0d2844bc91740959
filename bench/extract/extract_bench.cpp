// Extraction benchmark, run on the Wine test bed by scripts/bench-extract (never by ctest):
// the installation of an archive's files under the progress window, as ExtractAll does it,
// beside the floor it is judged against: decoding every block alone (from memory, nothing
// written) plus CopyFileA of the same decompressed files. The installation without the
// window's hooks shows what the window costs. Prints the tables of docs/PERFORMANCE.md and,
// on its last line, the goal's ratio.
//
//   EXTRBENCH.EXE ARCHIVE WORK [PASSES [ONLY]]
//       ARCHIVE: the first volume (SETUP.I01) of a one-volume archive; WORK: a folder, ending
//       in a backslash, that the passes write below; PASSES: default 7; ONLY: one operation
//       by its number (0 installation, 1 without the window, 2 decoding, 3 copy) run alone,
//       for a profiler to watch (the copy still makes its files, unwatched, with 1)
//
// The machine is shared, and a figure taken over a whole pass says as much about how much of
// the processor the others left over as about the work. So a pass goes through the files in
// directory order, as ExtractAll does (Extract of each file entry), and runs the four
// operations of one file back to back: all four meet the same load, a few milliseconds apart.
// Each operation's best pass counts, and the goal is judged on those; the median of the
// passes' own ratios is printed beside it as a check that the best passes were no accident.
// The processor time of each operation (bench/wine_clock.h) is taken at its lowest pass too:
// the wineserver and the display count whatever else they did meanwhile.

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/engine_archive.h"
#include "extraction/placement.h"
#include "formats/codec/block_codec.h"
#include "system/setup_state.h"
#include "ui/controls.h"
#include "ui/progress.h"
#include "wine_clock.h"

namespace {

const int kDefaultPasses = 7;
const double kGoal = 1.25; // the installation against decoding alone plus the copy

double Seconds()
{
    return bench::ElapsedSeconds();
}

void EmptyFolder(const std::string& dir)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            SetFileAttributesA((dir + data.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((dir + data.cFileName).c_str());
        } while (FindNextFileA(search, &data));
        FindClose(search);
    }
    CreateDirectoryA(dir.c_str(), nullptr);
}

uint64_t FileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

// The engine's archive, with the time spent in its progress, pumping, text-line and decoding
// hooks added up. Without the window its progress, pumping and text-line hooks do nothing.
class TimedArchive : public EngineArchive {
public:
    bool Window = true;
    double ProgressSeconds = 0, IdleSeconds = 0, NotifySeconds = 0, DecodeSeconds = 0;

    void Progress(int32_t bytes) override
    {
        if (!Window)
            return;
        double start = Seconds();
        EngineArchive::Progress(bytes);
        ProgressSeconds += Seconds() - start;
    }
    void Idle() override
    {
        if (!Window)
            return;
        double start = Seconds();
        EngineArchive::Idle();
        IdleSeconds += Seconds() - start;
    }
    void Notify(const char* path) override
    {
        if (!Window)
            return;
        double start = Seconds();
        EngineArchive::Notify(path);
        NotifySeconds += Seconds() - start;
    }
    int DecodeInto(DecodingContext* context, const uint8_t* block, const uint8_t** output,
                   uint32_t blockSize) override
    {
        double start = Seconds();
        int produced = EngineArchive::DecodeInto(context, block, output, blockSize);
        DecodeSeconds += Seconds() - start;
        return produced;
    }
    void ResetTimes() { ProgressSeconds = IdleSeconds = NotifySeconds = DecodeSeconds = 0; }
};

// The whole first volume in memory, read once before any timing.
std::vector<uint8_t> ReadWholeFile(const char* path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr), read = 0;
    if (size != INVALID_FILE_SIZE) {
        bytes.resize(size);
        if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size)
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// Decoding alone: every block of the entry, straight from the volume in memory into one output
// buffer, as ExtractTo decodes them. The bytes produced, or -1 when a block fails or lies
// outside the volume.
int64_t DecodeEntry(const ArchiveEntry* entry, const std::vector<uint8_t>& volume, uint8_t* output)
{
    int64_t produced = 0;
    uint64_t position = (uint64_t)entry->Offset + StoredFileHeaderSize;
    for (int32_t b = 0; b < entry->Blocks->Count; b++) {
        uint32_t size = entry->Blocks->BlockSize(b);
        if (position + size > volume.size())
            return -1;
        int bytes = DecodeBlock(volume.data() + position, size, output);
        if (bytes < 0)
            return -1;
        produced += bytes;
        position += size;
    }
    return produced;
}

enum Operation { Installed, Bare, Decoded, Copied, OperationCount };
const char* const kOperationNames[OperationCount] = {
    "Installation (ExtractAll: progress window, read, decode, write, time stamp, attributes)",
    "Installation without the progress window's hooks",
    "Decoding alone (every block, from memory)",
    "CopyFileA of the same files",
};


} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: EXTRBENCH.EXE ARCHIVE WORK\\ [PASSES [ONLY]]\n");
        return 2;
    }
    int only = argc > 4 ? atoi(argv[4]) : -1;
    const char* archivePath = argv[1];
    std::string work = argv[2];
    int passes = argc > 3 ? atoi(argv[3]) : kDefaultPasses;
    if (passes < 1)
        passes = 1;
    std::string installed = work + "extract\\", bare = work + "bare\\", copied = work + "copy\\";
    CreateDirectoryA(work.c_str(), nullptr);
    lstrcpyA(WindowsDir, (work + "windows\\").c_str());
    lstrcpyA(SystemDir, (work + "system\\").c_str());

    TimedArchive window, plain;
    plain.Window = false;
    std::vector<uint8_t> volume = ReadWholeFile(archivePath);
    if (!window.Init(archivePath) || !plain.Init(archivePath) || volume.empty()
        || window.MultiVolume != 0) {
        fprintf(stderr, "%s is not a one-volume archive that can be read\n", archivePath);
        return 1;
    }
    window.SetTargetDir(installed.c_str());
    plain.SetTargetDir(bare.c_str());
    std::vector<ArchiveEntry*> entries;
    uint64_t bytes = 0;
    for (int32_t i = 0; i < window.Directory->Count; i++) {
        ArchiveEntry* entry = window.Directory->Entry(i);
        if (entry == nullptr || entry->Kind != EntryKindFile)
            continue;
        if (entry->Name == nullptr || entry->Blocks == nullptr || entry->Destination() != EntryInTargetDir) {
            fprintf(stderr, "every file of the benchmark's archive is compressed and goes to the target\n");
            return 1;
        }
        entries.push_back(entry);
        bytes += entry->Blocks->OriginalSize;
    }

    RegisterKitClasses();
    if (!OpenProgress(nullptr, "Installing ...")) {
        fprintf(stderr, "the progress window could not be opened\n");
        return 1;
    }

    bench::WorkClock clock;
    bool haveCpu = clock.Available();
    std::vector<uint8_t> output(MaxBlockOutput);
    double best[OperationCount] = {}, cpu[OperationCount] = {}; // cpu: each one's lowest pass
    std::vector<double> ratios; // each pass's installation against its decoding plus copy
    double hooks[4] = {}; // the best installation pass's progress, pumping, text line, decoding
    for (int pass = 0; pass < passes; pass++) {
        EmptyFolder(installed);
        EmptyFolder(bare);
        EmptyFolder(copied);
        window.ResetTimes();
        SetProgressRange(0, (int32_t)window.TotalSize());
        double total[OperationCount] = {}, cpuTotal[OperationCount] = {};
        for (size_t f = 0; f < entries.size(); f++) {
            const ArchiveEntry* entry = entries[f];
            const char* name = entry->Name;
            bool done = true;
            int64_t produced = entry->Blocks->OriginalSize;
            // Runs one operation of this file on both clocks; a profile's run runs only one.
            auto measure = [&](int operation, auto work) {
                if (only >= 0 && only != operation) {
                    if (operation == Bare && only == Copied)
                        work(); // the files to copy
                    return;
                }
                double cpuStart = haveCpu ? clock.Seconds() : 0;
                double start = bench::ElapsedSeconds();
                work();
                total[operation] += bench::ElapsedSeconds() - start;
                if (haveCpu)
                    cpuTotal[operation] += clock.Seconds() - cpuStart;
            };
            measure(Installed, [&] { done = Extract(window, name) && done; });
            measure(Bare, [&] { done = Extract(plain, name) && done; });
            measure(Decoded, [&] { produced = DecodeEntry(entry, volume, output.data()); });
            // The copy reads the bytes just written, as the installation wrote them.
            measure(Copied, [&] {
                done = CopyFileA((bare + name).c_str(), (copied + name).c_str(), FALSE) && done;
            });
            if (!done || produced != (int64_t)entry->Blocks->OriginalSize) {
                fprintf(stderr, "%s: an operation failed\n", name);
                return 1;
            }
        }
        printf("pass %d:", pass + 1);
        for (int op = 0; op < OperationCount; op++)
            printf(" %.3f s", total[op]);
        double ratio = total[Installed] / (total[Decoded] + total[Copied]);
        ratios.push_back(ratio);
        printf(" (installation, without the window, decoding, copy): %.2f x; hooks: progress "
               "%.3f s, pumping %.3f s, text line %.3f s, decoding %.3f s\n", ratio,
               window.ProgressSeconds, window.IdleSeconds, window.NotifySeconds,
               window.DecodeSeconds);
        for (int op = 0; op < OperationCount; op++) {
            if (pass == 0 || cpuTotal[op] < cpu[op])
                cpu[op] = cpuTotal[op];
            if (pass == 0 || total[op] < best[op]) {
                best[op] = total[op];
                if (op == Installed) {
                    hooks[0] = window.ProgressSeconds;
                    hooks[1] = window.IdleSeconds;
                    hooks[2] = window.NotifySeconds;
                    hooks[3] = window.DecodeSeconds;
                }
            }
        }
    }
    CloseProgress();
    if (only >= 0)
        return 0; // a profile's run: the pass lines say enough
    std::sort(ratios.begin(), ratios.end());
    double median = passes % 2 != 0 ? ratios[passes / 2] : (ratios[passes / 2 - 1] + ratios[passes / 2]) / 2;

    printf("\n| Files | Bytes | Archive bytes | Passes |\n|---:|---:|---:|---:|\n| %u | %llu | %llu | %d |\n\n",
           (unsigned)entries.size(), (unsigned long long)bytes, (unsigned long long)volume.size(), passes);
    printf("| Operation | Best pass (s) | MB/s | Processor time, best pass (s) |\n|---|---:|---:|---:|\n");
    for (int op = 0; op < OperationCount; op++) {
        printf("| %s | %.3f | %.1f | %.3f |\n", kOperationNames[op], best[op], bytes / 1e6 / best[op],
               cpu[op]);
        if (op == Installed) {
            printf("| - of which the progress hook (bar, pumping) | %.3f | | |\n", hooks[0]);
            printf("| - of which pumping the window's messages | %.3f | | |\n", hooks[1]);
            printf("| - of which the file names on the text line | %.3f | | |\n", hooks[2]);
            printf("| - of which decoding | %.3f | | |\n", hooks[3]);
        }
    }
    printf("\nProcessor time: this program%s.\n", clock.OtherProcesses() != 0
           ? ", the prefix's wineserver and the display server" : " only (NORVO_BENCH_PIDS unset)");
    double ratio = best[Installed] / (best[Decoded] + best[Copied]);
    double cpuRatio = cpu[Installed] / (cpu[Decoded] + cpu[Copied]);
    printf("Elapsed: median of the passes' own ratios %.2f x (lowest %.2f, highest %.2f); "
           "best passes %.3f s against %.3f + %.3f s\n", median, ratios.front(), ratios.back(),
           best[Installed], best[Decoded], best[Copied]);
    if (haveCpu)
        printf("Installation against decoding alone + CopyFileA: processor time %.2f x (%s), elapsed "
               "%.2f x (%s); goal at most %.2f x\n", cpuRatio, cpuRatio <= kGoal ? "met" : "NOT met",
               ratio, ratio <= kGoal ? "met" : "NOT met", kGoal);
    else
        printf("Installation against decoding alone + CopyFileA: elapsed %.2f x (%s); goal at most "
               "%.2f x\n", ratio, ratio <= kGoal ? "met" : "NOT met", kGoal);
    return 0;
}
