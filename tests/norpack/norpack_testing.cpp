// The native norpack test helpers.

#include "norpack_testing.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string.h>

namespace fs = std::filesystem;

// The output goes to two files in dir rather than through pipes, so the child never blocks on a
// full pipe while the parent just waits. dir must exist already. There is no time limit.
ToolRun RunNorpack(const std::vector<std::string>& arguments, const std::string& dir)
{
    std::string outPath = dir + "/.norpack-out", errPath = dir + "/.norpack-err";
    std::vector<std::string> words = {NORPACK_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer to the strings in words, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // Opened before chdir: a relative dir would otherwise be applied a second time, from
        // inside itself.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 means that the redirection or the folder failed, 127 below that the program could
        // not be executed.
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Bytes out = ReadBytes(outPath), err = ReadBytes(errPath);
    run.Output.assign(out.begin(), out.end());
    run.Errors.assign(err.begin(), err.end());
    // Removed before returning, so that a later FilesUnder(dir) lists only what the program itself
    // left there.
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // Creates missing parent folders, so a test can write straight into a tree that does not exist
    // yet.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

Bytes RandomBytes(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    // The + 1 makes seed 0 start from state 1; from a state of 0 the shifts and xors below would
    // yield nothing but zeros.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = (uint8_t)state;
    }
    return bytes;
}

Bytes TextBytes(size_t size)
{
    static const char* const kWords[] = {"setup ", "archive ", "volume ", "Norvo ", "disk ",
                                         "file ", "block ", "\r\n", "installs ", "the "};
    Bytes bytes;
    uint32_t state = 7;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        // The high half picks the word because the low bits of such a generator repeat quickly.
        // From 7 the first state is 3429651764, whose high half 52332 leaves 2, so the text starts
        // with "volume ".
        const char* word = kWords[(state >> 16) % 10];
        bytes.insert(bytes.end(), word, word + strlen(word));
    }
    // Cuts the last word where it runs over the requested size.
    bytes.resize(size);
    return bytes;
}

// Lists regular files only, so an empty folder leaves no trace. A dir that cannot be opened gives
// an empty list.
std::vector<std::string> FilesUnder(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error);
         it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), dir).string());
    // The order in which a folder is read is unspecified; sorting makes two lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Little-endian. at() throws past the end, so a truncated file fails the test instead of being
// read beyond its end. The top byte is cast first because shifting it by 24 as an int could
// overflow.
uint32_t Get32(const Bytes& bytes, size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16
        | (uint32_t)bytes.at(at + 3) << 24;
}

void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes.at(at + i) = (uint8_t)(value >> (8 * i));
}

// Reads a count of two bytes or, after the marker 0xFFFF, of four more, and moves *at past it. 05
// 00 gives 5 and moves by 2; FF FF 00 00 01 00 gives 65536 and moves by 6.
static uint32_t ReadCount(const Bytes& bytes, size_t* at)
{
    uint32_t value = bytes.at(*at) | bytes.at(*at + 1) << 8;
    *at += 2;
    if (value == 0xFFFF) {
        value = Get32(bytes, *at);
        *at += 4;
    }
    return value;
}

std::vector<EntryFields> DirectoryFields(const Bytes& volume)
{
    size_t at = Get32(volume, 19);
    uint32_t count = ReadCount(volume, &at);
    // These two values are not needed, but each may take 2 or 6 bytes, so they have to be read to
    // find the first record.
    ReadCount(volume, &at); // Limit
    ReadCount(volume, &at); // Delta
    std::vector<EntryFields> entries;
    for (uint32_t i = 0; i < count; i++) {
        EntryFields e = {};
        // Apart from the members ending in Value, the fields receive positions in the volume, not
        // contents, so that a test can pass them to Put32 or index with them.
        e.Disk = at++;
        e.HasBlocks = at++;
        // The block part exists only when this byte is not zero; otherwise its positions stay 0.
        // It takes 4 bytes for the count, 4 for the original size and 4 for each block: 20 bytes
        // for 3 blocks.
        if (volume.at(e.HasBlocks) != 0) {
            e.BlockCount = at;
            e.BlockCountValue = Get32(volume, at);
            e.OriginalSize = at + 4;
            e.FirstBlockSize = at + 8;
            at += 8 + 4 * (size_t)e.BlockCountValue;
        }
        e.Kind = at;
        e.Flags = at + 2;
        e.Offset = at + 4;
        e.OffsetValue = Get32(volume, at + 4);
        e.Size = at + 8;
        e.SizeValue = Get32(volume, at + 8);
        e.NameLength = at + 12;
        e.Name = at + 13;
        // The fixed part is 2 + 2 + 4 + 4 + 1 = 13 bytes, followed by the name; a name of 5
        // characters moves on by 18.
        at += 13 + volume.at(e.NameLength);
        entries.push_back(e);
    }
    return entries;
}
