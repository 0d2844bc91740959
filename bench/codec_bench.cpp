// Benchmark of the archive's block codec on real files of this machine: decoding beside
// memcpy, zlib's inflate and the decoder without bounds checks; encoding at both levels;
// sizes beside zlib -9. Prints Markdown tables (docs/PERFORMANCE.md holds a run).
//
//   codec_bench [--dlls DIR] [--texts DIR] [--dll-mib N] [--text-mib N] [--file-kib N]
//               [--samples N] [--clock wall|cpu]
//
// --clock cpu times with the processor time of the process instead of the wall clock: on a
// machine loaded by other work, the rates then depend far less on that load.
//
// The corpus: the regular files under --dlls whose names end in ".dll", then the regular
// files under --texts named "copyright" or ending in ".txt" or ".md", each list sorted by
// path; the first --file-kib of each file in turn until its share (--dll-mib, --text-mib)
// is full, the last one cut.
// Files are encoded separately, as the archive stores them. --samples pieces of 12 KiB are
// also encoded and checked against the slow reference optimum of the tests.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../tests/formats/codec/reference_parse.h"
#include "formats/codec/block_codec.h"
#include "unchecked_decoder.h"

namespace {

// Gathers a corpus into memory, encodes it three ways, times five ways of getting it back and
// prints the figures. Collect makes a Part per kind of file; main then keeps the corpus both as
// separate files, which EncodeFiles and DeflateFiles turn into an Encoded, and as one joined
// string, against which MeasureDecoding checks the decoders. Both forms must hold the files in the
// same order. The zlib stream is shared state, to be initialised before Inflate runs and ended
// afterwards. A wrong decode or a sample that misses the optimum gives exit code 1.
typedef std::vector<uint8_t> Bytes;

// One kind of corpus file: a row in the corpus table and a column in the size table.
struct Part {
    std::string name;
    std::vector<Bytes> files;
    // Sum of the file sizes after cutting, so it never exceeds the budget given to Collect.
    size_t bytes = 0;
};

struct Options {
    std::string dlls = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
    std::string texts = "/usr/share/doc";
    size_t dllBytes = 8u << 20;
    size_t textBytes = 4u << 20;
    size_t fileBytes = 256u << 10;
    int samples = 4;
    bool cpuClock = false;
};

bool g_cpuClock;

bool EndsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A file that cannot be opened gives an empty result, the same as an empty file; Collect skips
// both.
Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Part Collect(const std::string& name, const std::string& dir, size_t budget,
             size_t fileBytes, const std::function<bool(const std::string&)>& wanted)
{
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code error;
    // With the error code a missing directory gives an empty list instead of an exception, and an
    // error while advancing ends the walk with the paths found so far.
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // is_regular_file follows links, so links need their own test to be kept out.
        if (!it->is_symlink() && it->is_regular_file() &&
            wanted(it->path().filename().string()))
            paths.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the same files give the same corpus in each
    // run.
    std::sort(paths.begin(), paths.end());
    Part part;
    part.name = name;
    for (const std::string& path : paths) {
        // Must come before the cut below: it keeps budget - part.bytes above zero, where the
        // unsigned subtraction could otherwise wrap.
        if (part.bytes >= budget)
            break;
        Bytes data = ReadFile(path);
        if (data.empty())
            continue;
        // The smallest of three limits wins. With the default 8 MiB share and 256 KiB per file, 32
        // large files fill the share; with 100 KiB left, a large file is cut to 100 KiB.
        data.resize(std::min({data.size(), fileBytes, budget - part.bytes}));
        part.bytes += data.size();
        part.files.push_back(std::move(data));
    }
    return part;
}

double Now()
{
    if (g_cpuClock) {
        timespec now;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Best time of several passes of work, run until at least `seconds` have gone by.
double BestTime(const std::function<void()>& work, double seconds, int minPasses = 3)
{
    double best = 1e30, spent = 0;
    // Both conditions must be met before it stops. Passes of 0.4 s with seconds at 1.0 end after
    // the third, at 1.2 s; with seconds at 0 exactly minPasses are run.
    for (int pass = 0; pass < minPasses || spent < seconds; pass++) {
        double start = Now();
        work();
        double took = Now() - start;
        best = std::min(best, took);
        spent += took;
    }
    return best;
}

// The blocks of every file, in order, and their total size.
struct Encoded {
    std::vector<Bytes> blocks;
    // One sum of block sizes per input file, in input order; main relies on that order to split
    // the sizes by part.
    std::vector<size_t> fileSizes;
    size_t size = 0;
};

Encoded EncodeFiles(const std::vector<Bytes>& files, BlockEncoder& encoder)
{
    Encoded encoded;
    // Scratch room for the largest block, reused for each call; the blocks kept are copies trimmed
    // to their real size.
    Bytes block(MaxBlockSize);
    for (const Bytes& file : files) {
        size_t fileSize = 0;
        for (size_t position = 0; position < file.size();) {
            size_t consumed;
            // The encoder is offered the whole rest of the file and reports in consumed how much
            // this block covers. The loop advances by that, so it ends only if each call consumes
            // something.
            size_t size = encoder.Encode(file.data() + position, file.size() - position,
                                         block.data(), &consumed);
            encoded.blocks.emplace_back(block.begin(), block.begin() + size);
            fileSize += size;
            position += consumed;
        }
        encoded.fileSizes.push_back(fileSize);
        encoded.size += fileSize;
    }
    return encoded;
}

// zlib -9 on the same 65535-byte pieces the blocks hold at most, each on its own.
Encoded DeflateFiles(const std::vector<Bytes>& files)
{
    Encoded encoded;
    for (const Bytes& file : files) {
        size_t fileSize = 0;
        for (size_t position = 0; position < file.size(); position += MaxBlockOutput) {
            size_t n = std::min<size_t>(MaxBlockOutput, file.size() - position);
            // On entry to compress2 this is the room available, afterwards the bytes written.
            // compressBound covers the worst case, so incompressible pieces fit as well.
            uLongf size = compressBound(n);
            Bytes chunk(size);
            if (compress2(chunk.data(), &size, file.data() + position, n, 9) != Z_OK)
                abort();
            chunk.resize(size);
            fileSize += size;
            encoded.blocks.push_back(std::move(chunk));
        }
        encoded.fileSizes.push_back(fileSize);
        encoded.size += fileSize;
    }
    return encoded;
}

// The corpus as one byte string, for checking decoded output.
Bytes Joined(const std::vector<Part>& parts)
{
    // Parts and files are appended in the order main lists the files for encoding, so decoded
    // blocks laid end to end must equal this string.
    Bytes all;
    for (const Part& part : parts)
        for (const Bytes& file : part.files)
            all.insert(all.end(), file.begin(), file.end());
    return all;
}

// Writes the decoded block to out and returns its length, or a negative number on failure.
// MeasureDecoding passes the same buffer to every decoder.
typedef int (*Decoder)(const uint8_t* block, size_t size, uint8_t* out);

// Static storage zeroes the allocator and input fields that inflateInit reads. main initialises it
// once, so the timings of Inflate leave out the allocation of the state.
z_stream inflater;

int Inflate(const uint8_t* block, size_t size, uint8_t* out)
{
    // Makes the stream ready for a new block while keeping its memory.
    inflateReset(&inflater);
    inflater.next_in = (Bytef*)block;
    inflater.avail_in = (uInt)size;
    inflater.next_out = out;
    inflater.avail_out = MaxBlockOutput;
    // The whole input and room for the largest piece are given at once, so a sound block ends in
    // this one call; any other result counts as failure.
    if (inflate(&inflater, Z_FINISH) != Z_STREAM_END)
        return -1;
    return (int)(MaxBlockOutput - inflater.avail_out);
}

// One way of decoding the corpus back: blocks and the function that decodes them.
struct DecodeJob {
    const char* name;
    // Not owned: the Encoded must outlive the job. Two jobs may share one, as the checked and
    // unchecked decoders do.
    const Encoded* encoded;
    Decoder decode;
    double rate = 0;   // MB/s, once measured
};

// Checks that each job gives back the corpus, then times passes of all jobs in turn, so that
// a change in the machine's load hits them alike, and keeps each one's best pass.
void MeasureDecoding(std::vector<DecodeJob>& jobs, const Bytes& original)
{
    // Every job decodes into this one buffer, so it is sized for the most demanding of them.
    Bytes out(MaxBlockOutput + UncheckedSlack);
    for (const DecodeJob& job : jobs) {
        size_t position = 0;
        for (const Bytes& block : job.encoded->blocks) {
            int n = job.decode(block.data(), block.size(), out.data());
            // The order matters: a negative count is caught before it is added, and the length is
            // checked before memcmp reads the original.
            if (n < 0 || position + n > original.size() ||
                memcmp(out.data(), original.data() + position, n) != 0) {
                fprintf(stderr, "codec_bench: %s decodes wrongly near byte %zu\n", job.name,
                        position);
                exit(1);
            }
            position += n;
        }
        // Catches blocks that all match but stop short of the corpus's end.
        if (position != original.size()) {
            fprintf(stderr, "codec_bench: %s decodes %zu bytes of %zu\n", job.name, position,
                    original.size());
            exit(1);
        }
    }
    std::vector<double> best(jobs.size(), 1e30);
    // Taking up the results in a volatile keeps the compiler from dropping the decoding calls.
    volatile int sink = 0;
    double spent = 0;
    // The three seconds are summed over all jobs: if one pass over all of them takes 0.1 s, about
    // 30 passes are run.
    for (int pass = 0; pass < 7 || spent < 3.0; pass++) {
        for (size_t j = 0; j < jobs.size(); j++) {
            double start = Now();
            for (const Bytes& block : jobs[j].encoded->blocks)
                sink += jobs[j].decode(block.data(), block.size(), out.data());
            double took = Now() - start;
            best[j] = std::min(best[j], took);
            spent += took;
        }
    }
    for (size_t j = 0; j < jobs.size(); j++)
        jobs[j].rate = original.size() / best[j] / 1e6;
}

// The floor for decoding: a bare copy in the shape of a Decoder, run over uncompressed pieces.
int MemcpyBlock(const uint8_t* block, size_t size, uint8_t* out)
{
    memcpy(out, block, size);
    return (int)size;
}

std::string Mb(double rate)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f", rate);
    return text;
}

std::string Percent(size_t part, size_t whole)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f %%", 100.0 * part / whole);
    return text;
}

// Takes the first "model name" line and skips the colon and the space after it; "unknown" when
// there is no such line.
std::string CpuName()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.compare(0, 10, "model name") == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (arg == "--dlls")
            options->dlls = value;
        else if (arg == "--texts")
            options->texts = value;
        else if (arg == "--dll-mib")
            options->dllBytes = (size_t)atoi(value) << 20;
        else if (arg == "--text-mib")
            options->textBytes = (size_t)atoi(value) << 20;
        else if (arg == "--file-kib")
            options->fileBytes = (size_t)atoi(value) << 10;
        else if (arg == "--samples")
            options->samples = atoi(value);
        else if (arg == "--clock" && (strcmp(value, "wall") == 0 || strcmp(value, "cpu") == 0))
            options->cpuClock = strcmp(value, "cpu") == 0;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fprintf(stderr, "usage: codec_bench [--dlls DIR] [--texts DIR] [--dll-mib N] "
                        "[--text-mib N] [--file-kib N] [--samples N] [--clock wall|cpu]\n");
        return 2;
    }
    g_cpuClock = options.cpuClock;
    std::vector<Part> parts = {
        Collect("Windows DLLs", options.dlls, options.dllBytes, options.fileBytes,
                [](const std::string& name) { return EndsWith(name, ".dll"); }),
        Collect("text", options.texts, options.textBytes, options.fileBytes,
                [](const std::string& name) {
                    return name == "copyright" || EndsWith(name, ".txt") ||
                           EndsWith(name, ".md");
                }),
    };
    Bytes all = Joined(parts);
    if (all.empty()) {
        fprintf(stderr, "codec_bench: no corpus files found\n");
        return 1;
    }
    std::vector<Bytes> files;
    for (const Part& part : parts)
        files.insert(files.end(), part.files.begin(), part.files.end());

    printf("CPU: %s\n\n", CpuName().c_str());
    printf("| Corpus | Files | Bytes |\n|---|---:|---:|\n");
    for (const Part& part : parts)
        printf("| %s | %zu | %zu |\n", part.name.c_str(), part.files.size(), part.bytes);
    printf("| all | %zu | %zu |\n\n", files.size(), all.size());

    // Encoding.
    BlockEncoder fast(EncodeFast), best(EncodeDefault);
    Encoded fastBlocks, bestBlocks, zlibBlocks;
    double fastSeconds = BestTime([&] { fastBlocks = EncodeFiles(files, fast); }, 1.0);
    double bestSeconds = BestTime([&] { bestBlocks = EncodeFiles(files, best); }, 0.0, 2);
    double zlibSeconds = BestTime([&] { zlibBlocks = DeflateFiles(files); }, 0.0, 1);

    // Sizes of each part apart.
    printf("| Compressed size | %s | %s | all |\n|---|---:|---:|---:|\n",
           parts[0].name.c_str(), parts[1].name.c_str());
    const struct {
        const char* name;
        const Encoded& encoded;
    } sizeRows[] = {
        {"fast level", fastBlocks},
        {"default level (optimal parse)", bestBlocks},
        {"zlib -9, 64 KiB pieces", zlibBlocks},
    };
    for (const auto& row : sizeRows) {
        printf("| %s", row.name);
        size_t file = 0;
        for (const Part& part : parts) {
            size_t size = 0;
            for (size_t i = 0; i < part.files.size(); i++)
                size += row.encoded.fileSizes[file++];
            printf(" | %s", Percent(size, part.bytes).c_str());
        }
        printf(" | %s |\n", Percent(row.encoded.size, all.size()).c_str());
    }
    printf("\n");

    if (inflateInit(&inflater) != Z_OK)
        return 1;
    Encoded plain;
    for (const Bytes& file : files)
        for (size_t position = 0; position < file.size(); position += MaxBlockOutput)
            plain.blocks.emplace_back(
                file.begin() + position,
                file.begin() + std::min<size_t>(file.size(), position + MaxBlockOutput));
    std::vector<DecodeJob> jobs = {
        {"memcpy", &plain, MemcpyBlock},
        {"DecodeBlock", &bestBlocks, DecodeBlock},
        {"DecodeBlock (fast level)", &fastBlocks, DecodeBlock},
        {"unchecked decoder", &bestBlocks, DecodeBlockUnchecked},
        {"inflate", &zlibBlocks, Inflate},
    };
    MeasureDecoding(jobs, all);
    double memcpyRate = jobs[0].rate, bestDecode = jobs[1].rate, fastDecode = jobs[2].rate;
    double uncheckedDecode = jobs[3].rate, inflateRate = jobs[4].rate;
    inflateEnd(&inflater);

    printf("| Codec | Size | Encode MB/s | Decode MB/s |\n|---|---:|---:|---:|\n");
    printf("| memcpy | %s | | %s |\n", Percent(all.size(), all.size()).c_str(),
           Mb(memcpyRate).c_str());
    printf("| fast level | %s | %s | %s |\n", Percent(fastBlocks.size, all.size()).c_str(),
           Mb(all.size() / fastSeconds / 1e6).c_str(), Mb(fastDecode).c_str());
    printf("| default level (optimal parse) | %s | %s | %s |\n",
           Percent(bestBlocks.size, all.size()).c_str(),
           Mb(all.size() / bestSeconds / 1e6).c_str(), Mb(bestDecode).c_str());
    printf("| default level, decoder without bounds checks | | | %s |\n",
           Mb(uncheckedDecode).c_str());
    printf("| zlib -9 / inflate, 64 KiB pieces | %s | %s | %s |\n\n",
           Percent(zlibBlocks.size, all.size()).c_str(),
           Mb(all.size() / zlibSeconds / 1e6).c_str(), Mb(inflateRate).c_str());

    printf("Decoding: %.2f x inflate; the bounds-checked decoder at %.0f %% of the rate of "
           "the unchecked one.\n",
           bestDecode / inflateRate, 100.0 * bestDecode / uncheckedDecode);

    // The default level against the reference optimum on pieces spread over the corpus.
    const size_t sampleSize = 12 * 1024;
    int agreed = 0;
    for (int s = 0; s < options.samples && all.size() >= sampleSize; s++) {
        size_t at = (all.size() - sampleSize) / std::max(1, options.samples - 1) * s;
        Bytes block(MaxBlockSize);
        size_t consumed;
        size_t size = best.Encode(all.data() + at, sampleSize, block.data(), &consumed);
        size_t optimum = reference::OptimalSizeByPhases(all.data() + at, sampleSize);
        size_t expected = std::min(optimum, sampleSize + 1);
        printf("Sample at byte %zu: default level %zu bytes, reference optimum %zu%s\n", at,
               size, optimum, size == expected ? "" : "  MISMATCH");
        agreed += size == expected;
    }
    if (agreed != options.samples)
        return 1;
    return 0;
}
