// build, list, verify, extract and dump.

#include "commands.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "archive_builder.h"
#include "archive_set.h"
#include "dos_time.h"
#include "dump_debug.h"
#include "dump_snapshot.h"
#include "entry_names.h"
#include "host_files.h"
#include "manifest.h"
#include "message_texts.h"
#include "objects/file_stream.h"
#include "objects/resource_file_reader.h"
#include "support/strings.h"

namespace {

// Returns the exit code so that a command can report and leave in one statement; RunList calls it
// for the message alone and carries on.
int Fail(const std::string& message)
{
    fprintf(stderr, "norpack: %s\n", message.c_str());
    return ExitFailed;
}

// For mistakes in the command line: it has its own exit code and points to the help, unlike Fail,
// which is for trouble with files and their contents.
int Usage(const char* text)
{
    fprintf(stderr, "norpack: %s (norpack help shows the usage)\n", text);
    return ExitUsage;
}

// The upper 32 bits hold the first two numbers and the lower 32 the last two, high half first:
// 0x0001000200030004 gives 1.2.3.4.
std::string VersionText(uint64_t version)
{
    char text[48];
    uint32_t ms = (uint32_t)(version >> 32), ls = (uint32_t)version;
    snprintf(text, sizeof text, "%u.%u.%u.%u", (unsigned)(ms >> 16), (unsigned)(ms & 0xFFFF),
             (unsigned)(ls >> 16), (unsigned)(ls & 0xFFFF));
    return text;
}

// Known bits become letters in the table's order, the rest one hex number, so no set bit goes
// unseen: 0x21 gives RA, 0x11 gives R+10, and 0 gives a dash.
std::string AttributeText(uint16_t attributes)
{
    std::string text;
    static const struct { uint16_t Bit; char Letter; } kLetters[] = {
        {0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x20, 'A'}};
    for (const auto& letter : kLetters)
        if ((attributes & letter.Bit) != 0)
            text += letter.Letter;
    // 0x27 is the sum of the four bits in the table above; a letter added there has to be added
    // here too, or its bit shows up twice.
    uint16_t others = attributes & (uint16_t)~0x27;
    if (others != 0) {
        char hex[16];
        snprintf(hex, sizeof hex, "+%X", (unsigned)others);
        text += hex;
    }
    return text.empty() ? "-" : text;
}

// Adding half of original before dividing rounds to the nearest percent: 2 of 3 gives (200 + 1) /
// 3 = 67. An empty file has no ratio and gives a dash, which also keeps the division from a zero
// divisor.
std::string RatioText(uint64_t stored, uint64_t original)
{
    if (original == 0)
        return "-";
    char text[16];
    snprintf(text, sizeof text, "%u%%", (unsigned)((stored * 100 + original / 2) / original));
    return text;
}

// The pieces are in volume order, so the first and last give the range: pieces in volumes 2, 3 and
// 4 show as 2-4. An entry without pieces shows the volume its directory entry names.
std::string VolumesText(const std::vector<DataPiece>& pieces, unsigned disk)
{
    char text[16];
    unsigned first = pieces.empty() ? disk : pieces.front().Volume;
    unsigned last = pieces.empty() ? disk : pieces.back().Volume;
    if (first == last)
        snprintf(text, sizeof text, "%u", first);
    else
        snprintf(text, sizeof text, "%u-%u", first, last);
    return text;
}

// Without a block list the file's bytes follow the stored header as they are, so the size is what
// remains after it. An entry smaller than the header gives 0, as the unsigned subtraction would
// otherwise wrap to a huge size.
uint32_t OriginalSizeOf(ArchiveEntry* entry)
{
    if (entry->Blocks != nullptr)
        return entry->Blocks->OriginalSize;
    return entry->Size >= StoredFileHeaderSize ? entry->Size - StoredFileHeaderSize : 0;
}

// The argument after an option, or null when it is missing.
const char* OptionValue(int argc, char** argv, int* i)
{
    // Moves the caller's index onto the value, so that the caller's loop does not take it for an
    // argument of its own. When the value is missing the index stays where it is.
    return *i + 1 < argc ? argv[++*i] : nullptr;
}

// Writes decoded bytes into a file.
class FileSink : public DataSink {
public:
    // The stream is borrowed and has to outlive the sink. The path is used in messages only, which
    // is why RunExtract passes it in printable form.
    explicit FileSink(FileStream* stream, const std::string& path) : stream_(stream), path_(path) {}
    bool Write(const uint8_t* data, size_t size, std::string* error) override
    {
        if (stream_->Write(data, (uint32_t)size))
            return true;
        *error = path_ + ": cannot write (" + ErrorText(stream_->ErrorInfo) + ")";
        return false;
    }

private:
    FileStream* stream_;
    std::string path_;
};

// Either slash at the end of dir counts as its separator, so none is doubled. An empty relative
// gives dir with its separator at the end, which RunExtract uses to measure that prefix.
std::string Joined(const std::string& dir, const std::string& relative)
{
    if (dir.empty())
        return relative;
    char last = dir.back();
    return last == '/' || last == '\\' ? dir + relative : dir + PathSeparator + relative;
}

} // namespace

// Sets *size only when it returns true and *problem only when it returns false, so a refused text
// leaves the caller's size as it was.
bool ParseVolumeSize(const char* text, uint32_t* size, std::string* problem)
{
    // A floppy's name in either case: "360k" is the floppy too, never 360 x 1024 bytes,
    // which would not fit on the disk.
    static const struct { const char* Name; uint32_t Bytes; } kFloppies[] = {
        {"360K", 362496}, {"720K", 730112}, {"1.2M", 1213952}, {"1.44M", 1457664},
        {"2.88M", 2915328}};
    for (const auto& floppy : kFloppies) {
        if (StrCompareNoCase(text, floppy.Name) == 0) {
            *size = floppy.Bytes;
            return true;
        }
    }
    // Digits, and K or k for kilobytes; the value is checked against the largest volume
    // before anything can wrap.
    const uint64_t kLargest = 0x7FFFFFFF; // the kit's streams address a volume with int32
    uint64_t value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (uint64_t)(*p - '0');
        // Stopping at the first value over the limit keeps it far below 64 bits however many
        // digits follow. It also leaves p on a digit, not at the end of the text.
        if (value > kLargest)
            break;
    }
    // K counts only as the last character and after at least one digit, so 720KB and a bare K are
    // refused.
    bool kilobytes = p != text && (*p == 'K' || *p == 'k') && p[1] == 0;
    // The test of value lets a number cut short above fall through to the size message:
    // 99999999999 stops with p on a digit, and would otherwise be called malformed.
    if (p == text || (*p != 0 && !kilobytes && value <= kLargest)) {
        *problem = std::string("--volume-size ") + text
            + ": give bytes, nK, or 360K, 720K, 1.2M, 1.44M, 2.88M";
        return false;
    }
    // Kilobytes are compared before they are multiplied: the limit divided by 1024 is 2097151, so
    // 2097151K passes and 2097152K, exactly 2 GB, is refused.
    if (value > kLargest || (kilobytes && value > kLargest / 1024)) {
        *problem = std::string("--volume-size ") + text
            + ": a volume holds at most 2147483647 bytes (2 GB - 1)";
        return false;
    }
    if (kilobytes)
        value *= 1024;
    // The 1 stands for at least one byte between header and trailer: 23 + 8 + 1 makes 32 the
    // smallest size taken here. Whether the directory really fits is not decided by this test.
    const uint64_t kSmallest = VolumeHeaderSize + VolumeTrailerSize + 1;
    if (value < kSmallest) {
        *problem = std::string("--volume-size ") + text
            + ": a volume needs room for its 23-byte header, its 8-byte trailer and the "
              "directory";
        return false;
    }
    *size = (uint32_t)value;
    return true;
}

// All arguments are read before the manifest is opened, so a mistake in them ends the command with
// nothing loaded or built. An option given twice takes its last value.
int RunBuild(int argc, char** argv)
{
    const char* manifestPath = nullptr;
    BuildOptions options;
    options.OutputDir = ".";
    bool quiet = false;
    for (int i = 0; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "-o") == 0 || strcmp(arg, "--output") == 0) {
            const char* value = OptionValue(argc, argv, &i);
            if (value == nullptr)
                return Usage("-o needs a folder");
            options.OutputDir = value;
        } else if (strcmp(arg, "--volume-size") == 0) {
            const char* value = OptionValue(argc, argv, &i);
            if (value == nullptr)
                return Usage("--volume-size needs bytes, nK, 360K, 720K, 1.2M, 1.44M or 2.88M");
            std::string problem;
            if (!ParseVolumeSize(value, &options.VolumeSize, &problem))
                return Usage(problem.c_str());
        } else if (strcmp(arg, "--level") == 0) {
            const char* value = OptionValue(argc, argv, &i);
            // A missing value is not reported apart: it ends in the same message as an unknown
            // level.
            if (value != nullptr && strcmp(value, "best") == 0)
                options.Level = EncodeBest;
            else if (value != nullptr && strcmp(value, "fast") == 0)
                options.Level = EncodeFast;
            else
                return Usage("--level is best or fast");
        } else if (strcmp(arg, "--quiet") == 0) {
            quiet = true;
        } else if (arg[0] == '-' && arg[1] != 0) {
            return Usage((std::string("unknown option ") + arg).c_str());
        } else if (manifestPath == nullptr) {
            manifestPath = arg;
        } else {
            return Usage("build takes one manifest");
        }
    }
    if (manifestPath == nullptr)
        return Usage("build needs a manifest");

    Manifest manifest;
    std::string error;
    if (!LoadManifest(manifestPath, &manifest, &error))
        return Fail(error);
    // Progress is asked for only when stderr is a terminal, so output sent to a file or another
    // program goes without it.
    options.Progress = !quiet && IsTerminal(stderr);
    BuildResult result;
    if (!BuildArchive(manifest, options, &result, &error))
        return Fail(error);
    if (!quiet) {
        printf("%u file%s, %llu bytes stored in %llu (%s), %u volume%s in %s\n",
               (unsigned)manifest.Files.size(), manifest.Files.size() == 1 ? "" : "s",
               (unsigned long long)result.OriginalBytes, (unsigned long long)result.StoredBytes,
               RatioText(result.StoredBytes, result.OriginalBytes).c_str(), result.Volumes,
               result.Volumes == 1 ? "" : "s", options.OutputDir.c_str());
        if (result.RemovedVolumes != 0)
            printf("%u volume%s of an earlier, larger set removed\n", result.RemovedVolumes,
                   result.RemovedVolumes == 1 ? "" : "s");
    }
    return ExitDone;
}

// Works without Check, so a damaged archive can still be listed as far as its directory loads. An
// entry whose data cannot be reached is reported and left out of the rows and totals, the listing
// goes on, and the exit code tells of it at the end.
int RunList(int argc, char** argv)
{
    if (argc != 1)
        return Usage("list takes the archive (SETUP.I01 or its folder)");
    ArchiveSet archive;
    std::string error;
    if (!archive.Open(argv[0], &error))
        return Fail(error);

    ArchiveDirectory& directory = *archive.Directory;
    ArchiveEntry* title = nullptr;
    // The first title entry is the one shown; the loop below skips titles, so a second one would
    // not appear.
    for (int32_t i = 0; i < directory.Count && title == nullptr; i++)
        if (directory.Entry(i)->Kind == EntryKindTitle)
            title = directory.Entry(i);
    printf("Title: %s\n", title != nullptr ? PrintableText(title->Name).c_str() : "(none)");
    printf("%-8s %-28s %10s %10s %5s  %-15s %-19s %-4s %s\n", "Dest", "Name", "Size", "Stored",
           "Ratio", "Version", "Date", "Attr", "Vol");
    uint64_t totalSize = 0, totalStored = 0;
    unsigned files = 0;
    int exitCode = ExitDone;
    for (int32_t i = 0; i < directory.Count; i++) {
        ArchiveEntry* entry = directory.Entry(i);
        if (entry->Kind != EntryKindFile) {
            if (entry->Kind != EntryKindTitle)
                printf("%-8s %s\n", ("kind " + std::to_string(entry->Kind)).c_str(),
                       PrintableText(entry->Name).c_str());
            continue;
        }
        std::vector<DataPiece> pieces;
        uint8_t headerBytes[StoredFileHeaderSize];
        StoredFileHeader header = {};
        // The order matters: Locate fills the pieces that ReadStored reads from, and the size test
        // comes before a read of the whole header.
        if (!archive.Locate(i, &pieces, &error)
            || entry->Size < StoredFileHeaderSize
            || !archive.ReadStored(pieces, 0, headerBytes, sizeof headerBytes, &error)) {
            // Locate and ReadStored give their own message, the size test gives none, so an empty
            // error here means that the entry was too small.
            if (entry->Size < StoredFileHeaderSize && error.empty())
                error = archive.Describe(i) + ": too small for its file header";
            Fail(error);
            // Without this, a later entry that is too small would find the old text in error and
            // be reported with another entry's message.
            error.clear();
            exitCode = ExitFailed;
            continue;
        }
        ReadStoredFileHeader(headerBytes, &header);
        // The stored size includes the file header while this one does not, so a small or
        // incompressible file can show a ratio over 100%.
        uint32_t original = OriginalSizeOf(entry);
        char date[DosTimeTextSize];
        printf("%-8s %-28s %10lu %10lu %5s  %-15s %-19s %-4s %s\n",
               DestinationWord(entry->Destination()), PrintableText(entry->Name).c_str(),
               (unsigned long)original, (unsigned long)entry->Size,
               RatioText(entry->Size, original).c_str(),
               header.HasVersion != 0 ? VersionText(header.FileVersion).c_str() : "-",
               FormatDosDateTime(header.DosDateTime, date),
               AttributeText(header.Attributes).c_str(), VolumesText(pieces, entry->Disk).c_str());
        totalSize += original;
        totalStored += entry->Size;
        files++;
    }
    // The total ratio comes from the summed sizes, so large files weigh more than they would in an
    // average of the rows.
    printf("%-8s %-28s %10llu %10llu %5s  in %u volume%s\n", "Total",
           (std::to_string(files) + (files == 1 ? " file" : " files")).c_str(),
           (unsigned long long)totalSize, (unsigned long long)totalStored,
           RatioText(totalStored, totalSize).c_str(), archive.First.Info.LastVolumeNumber,
           archive.First.Info.LastVolumeNumber == 1 ? "" : "s");
    return exitCode;
}

int RunVerify(int argc, char** argv)
{
    if (argc != 1)
        return Usage("verify takes the archive (SETUP.I01 or its folder)");
    ArchiveSet archive;
    ArchiveTotals totals;
    std::string error;
    // Open has to succeed before Check, which works on the directory it loads; the totals are used
    // only after both have passed.
    if (!archive.Open(argv[0], &error) || !archive.Check(&totals, &error))
        return Fail(error);
    unsigned volumes = archive.First.Info.LastVolumeNumber;
    printf("%s: sound: %u volume%s, %u file%s, %llu bytes\n", archive.FirstPath.c_str(),
           volumes, volumes == 1 ? "" : "s", totals.Files, totals.Files == 1 ? "" : "s",
           (unsigned long long)totals.Bytes);
    return ExitDone;
}

int RunExtract(int argc, char** argv)
{
    if (argc != 2)
        return Usage("extract takes the archive (SETUP.I01 or its folder) and a folder");
    ArchiveSet archive;
    ArchiveTotals totals;
    std::string error;
    // The whole archive is checked as verify checks it before anything is written: an
    // archive that verify refuses writes nothing, and one that passes writes every file.
    if (!archive.Open(argv[0], &error) || !archive.Check(&totals, &error))
        return Fail(error);
    std::string folder = argv[1];
    if (!MakeDirectoryPath(folder.c_str(), 1))
        return Fail("cannot make the folder " + folder);

    ArchiveDirectory& directory = *archive.Directory;
    unsigned files = 0;
    for (int32_t i = 0; i < directory.Count; i++) {
        ArchiveEntry* entry = directory.Entry(i);
        if (entry->Kind != EntryKindFile)
            continue;
        std::string path = Joined(folder, ExtractionPath(entry->Name, entry->Destination()));
        size_t nameStart = path.find_last_of("\\/");
        // The second argument is the length of the target folder with its separator, 4 for "out/",
        // the part already made before the loop.
        if (!MakeDirectoryPath(path.substr(0, nameStart).c_str(), Joined(folder, "").size()))
            return Fail("cannot make the folder for " + PrintableText(path));
        // The result of RemoveFile is not looked at: usually there is nothing to remove, and a
        // file that is in the way shows up as a failure to create the stream. A directory of that
        // name is left alone and ends the same way.
        if (!IsDirectory(path.c_str()))
            RemoveFile(path.c_str()); // a read-only file from an earlier run
        StoredFileHeader header;
        bool extracted;
        {
            FileStream stream(path.c_str(), CreateReadWrite | ShareNone);
            if (stream.Status != StreamOk)
                return Fail(PrintableText(path) + ": cannot create ("
                            + ErrorText(stream.ErrorInfo) + ")");
            FileSink sink(&stream, PrintableText(path));
            extracted = archive.ReadEntry(i, &header, &sink, &error);
        }
        // The header is used only past this point, once ReadEntry has filled it and decoded the
        // whole file. Files extracted earlier in the loop stay.
        if (!extracted) {
            RemoveFile(path.c_str()); // no half file that looks whole
            return Fail(error);
        }
        // The time stamp goes before the attributes, because R makes the file read-only and
        // setting a time may need write access. A failure of either only warns: the contents are
        // complete, so the file still counts as extracted.
        if (!SetFileModificationDosTime(path.c_str(), header.DosDateTime))
            fprintf(stderr, "norpack: %s: cannot set its time stamp\n", PrintableText(path).c_str());
        if (!ApplyFileAttributes(path.c_str(), header.Attributes))
            fprintf(stderr, "norpack: %s: cannot set its attributes\n", PrintableText(path).c_str());
        files++;
    }
    printf("%u file%s extracted to %s\n", files, files == 1 ? "" : "s", folder.c_str());
    return ExitDone;
}

// Finds out the kind of file from its contents, in this order: a file table, an archive volume, a
// debug dump, and a snapshot for any other resource file. The optional second path means a
// directory or a symbol map depending on which it turns out to be.
int RunDump(int argc, char** argv)
{
    if (argc != 1 && argc != 2)
        return Usage("dump takes one file, and a directory to list for a snapshot file or the "
                     "program's symbol map for a debug dump");
    const char* path = argv[0];
    const char* listPath = argc == 2 ? argv[1] : nullptr;
    FileStream stream(path, OpenRead | ShareRead);
    if (stream.Status != StreamOk)
        return Fail(std::string(path) + ": cannot open (" + ErrorText(stream.ErrorInfo) + ")");
    if (IsFileTableStream(stream))
        return DumpFileTable(stream, path, listPath);
    ResourceHeader header = {};
    int32_t size = stream.GetSize();
    stream.Read(&header, sizeof header);
    // A file shorter than the header leaves the stream with an error and zeros in the header, so
    // the status is tested along with the magic.
    if (stream.Status != StreamOk || memcmp(header.Magic, ResourceMagic, 4) != 0)
        return Fail(std::string(path) + ": not a resource file (no \"Gnom\" header)");
    VolumeInfo info;
    // An archive volume keeps its volume numbers in the header's Unused bytes; a VolumeNumber of 0
    // there means an ordinary resource file, handled further down.
    ReadVolumeInfo(header.Unused, &info);
    printf("%s: %ld bytes, version 0x%04X, kind 0x%02X, TrailerPos %lu, IndexPos %lu\n", path,
           (long)size, (unsigned)header.Version, (unsigned)header.Kind,
           (unsigned long)header.TrailerPos, (unsigned long)header.IndexPos);

    if (info.VolumeNumber != 0) {
        if (listPath != nullptr)
            return Usage("only NORVO.FIT and CHMSYSST.DAT hold a directory to list");
        printf("archive volume %u of %u, MultiVolume %u, LastVolume %u\n", info.VolumeNumber,
               info.LastVolumeNumber, info.MultiVolume, info.LastVolume);
        VolumeFrame frame;
        std::string problem;
        // The header's fields are already printed by now, so a volume with a damaged framing still
        // shows what its header claims.
        if (!CheckVolumeFrame(stream, &frame, &problem))
            return Fail(std::string(path) + ": " + problem);
        // Only volume 1 with LastVolume set goes on to its directory. For the others the framing
        // is all there is to show, and that counts as success.
        if (info.VolumeNumber != 1 || info.LastVolume == 0) {
            printf("data area 23 to %lu; no directory in this volume\n",
                   (unsigned long)frame.IndexPos);
            return ExitDone;
        }
        ArchiveSet archive;
        std::string error;
        if (!archive.Open(path, &error))
            return Fail(error);
        ArchiveDirectory& directory = *archive.Directory;
        printf("directory: %ld entries\n", (long)directory.Count);
        printf("%5s %4s %5s %6s %10s %10s %7s %11s  %s\n", "#", "Disk", "Kind", "Flags",
               "Offset", "Size", "Blocks", "Original", "Name");
        for (int32_t i = 0; i < directory.Count; i++) {
            ArchiveEntry* entry = directory.Entry(i);
            // The dashes stay for an entry without a block list, which has no block count or
            // original size of its own in the directory.
            char blocks[16] = "-", original[16] = "-";
            if (entry->Blocks != nullptr) {
                snprintf(blocks, sizeof blocks, "%ld", (long)entry->Blocks->Count);
                snprintf(original, sizeof original, "%lu",
                         (unsigned long)entry->Blocks->OriginalSize);
            }
            // Entries are numbered from 1 here, so row 1 is index 0 in the directory.
            printf("%5ld %4u %5u 0x%04X %10lu %10lu %7s %11s  %s\n", (long)i + 1, entry->Disk,
                   entry->Kind, entry->Flags, (unsigned long)entry->Offset,
                   (unsigned long)entry->Size, blocks, original,
                   PrintableText(entry->Name).c_str());
        }
        return ExitDone;
    }

    // The header was read from this same stream, so it goes back to the start before the reader
    // takes over.
    stream.Seek(0);
    ResourceFileReader reader(&stream);
    int opened = reader.Open();
    if (opened == ResourceNotThisFormat)
        return Fail(std::string(path) + ": not a resource file of version 0x0200");
    if (opened == ResourceDamaged)
        return Fail(std::string(path) + ": damaged: header, index and trailer do not agree");
    // Whatever is left after the two format results is taken as a failure to read, so the reason
    // comes from the stream.
    if (opened != ResourceOpened)
        return Fail(std::string(path) + ": cannot be read (" + ErrorText(stream.ErrorInfo) + ")");
    printf("index: %ld entries\n", (long)reader.Index.Count);
    printf("%-32s %6s %7s %10s %10s\n", "Key", "Kind", "Version", "Pos", "Size");
    for (int32_t i = 0; i < reader.Index.Count; i++) {
        ResourceEntry* entry = (ResourceEntry*)reader.Index.At(i);
        printf("%-32s %6u %7u %10lu %10lu\n", PrintableText(entry->Key()).c_str(), entry->EntryKind,
               entry->EntryVersion, (unsigned long)entry->Pos, (unsigned long)entry->Size);
    }
    // The reader's index has to be loaded for this test. The second path is passed on either way:
    // as the symbol map for a debug dump, as the directory to list for a snapshot.
    if (IsDebugDump(reader))
        return DumpDebugDump(stream, reader, path, listPath);
    return DumpStateStoreSections(stream, reader, listPath);
}
