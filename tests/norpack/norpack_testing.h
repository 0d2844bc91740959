// Helpers of the native norpack tests: running the program (built under the sanitizers) and
// capturing what it says, files as bytes, and an archive's directory fields by position so
// that a test can damage exactly one of them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct ToolRun {
    int ExitCode;       // -1 when it did not end normally (a crash, a sanitizer report ...)
    std::string Output; // stdout
    std::string Errors; // stderr
};

// Runs norpack with these arguments from the folder `dir`.
ToolRun RunNorpack(const std::vector<std::string>& arguments, const std::string& dir);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
// Reproducible bytes: random (incompressible), text-like (compressible) or one repeated.
Bytes RandomBytes(size_t size, uint32_t seed);
Bytes TextBytes(size_t size);

// A folder's files (relative path -> contents), for comparing trees.
std::vector<std::string> FilesUnder(const std::string& dir);

// Where the fields of one stored directory record lie in its volume file.
struct EntryFields {
    size_t Disk, HasBlocks, BlockCount, OriginalSize, FirstBlockSize, Kind, Flags, Offset,
        Size, NameLength, Name;
    uint32_t BlockCountValue, OffsetValue, SizeValue;
};

// Parses the directory of a first volume (IndexPos from its header) by the stored layout.
std::vector<EntryFields> DirectoryFields(const Bytes& volume);

uint32_t Get32(const Bytes& bytes, size_t at);
void Put32(Bytes& bytes, size_t at, uint32_t value);
