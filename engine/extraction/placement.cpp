// Placement of extracted files: version decisions, replacement at restart, time stamps and
// attributes, and the free-space check.

#include "placement.h"

#include <string.h>

#include "objects/file_stream.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/strings.h"
#include "support/versions.h"
#include "system/setup_state.h"
#include "system/windows_ini.h"

namespace {

bool AnythingAt(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistingFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Kilobytes as the free-space message shows them, without unit.
char* FormatKilobytes(uint64_t bytes, char* buffer)
{
    uint64_t kilobytes = bytes / 1024;
    return FormatNumber(kilobytes > INT32_MAX ? INT32_MAX : (int32_t)kilobytes, buffer, false);
}

struct DriveNeed {
    char Letter;
    uint64_t Bytes;
};

} // namespace

namespace {

// The first free name of stem.000 ... stem.999 into candidate (MaxPath bytes).
bool FirstFreeNumber(const char* stem, char* candidate)
{
    if (StrLength(stem) + 4 >= MaxPath)
        return false;
    char* number = StrCopyEnd(candidate, stem);
    for (int n = 0; n <= 999; n++) {
        wsprintfA(number, ".%03d", n);
        if (!AnythingAt(candidate))
            return true;
    }
    return false;
}

// path without its extension (the part after the last dot of its last part).
void StemOf(const char* path, char* stem)
{
    char directory[MaxPath], name[MaxPath];
    SplitPath(path, directory, name, nullptr);
    StrAppend(StrCopy(stem, directory), name);
}

} // namespace

bool ChooseReplacementName(const char* path, char* shortPath, char* candidate)
{
    DWORD length = GetShortPathNameA(path, shortPath, MaxPath);
    if (length == 0 || length >= MaxPath)
        return false;
    char stem[MaxPath];
    StemOf(shortPath, stem);
    return FirstFreeNumber(stem, candidate);
}

bool ScheduleReplacement(const char* shortPath, const char* candidate)
{
    // Windows carries the lines out in order at its next start: the old file goes, then the
    // new one takes its name. One rewrite holds both, so the first never stands alone: it
    // would delete the old file with nothing to take its place.
    IniLine lines[] = {{"NUL", shortPath}, {shortPath, candidate}};
    return AddIniLines("Rename", lines, 2, "wininit.ini");
}

bool BeginPendingFile(const char* path, PendingFile* file)
{
    if (StrLength(path) >= MaxPath)
        return false;
    StrCopy(file->Path, path);
    file->Installed[0] = 0;
    if (!AnythingAt(path)) {
        // Nothing to replace, so no line for the next start will name it: the long name does.
        char stem[MaxPath];
        StemOf(path, stem);
        return FirstFreeNumber(stem, file->Scratch);
    }
    // A folder of that name stays, and nothing is written for it.
    if (!IsExistingFile(path))
        return false;
    // Named by its 8.3 form, as wininit.ini must name it should the old file be in use.
    return ChooseReplacementName(path, file->Installed, file->Scratch);
}

void DiscardPendingFile(const PendingFile& file)
{
    DeleteFileForced(file.Scratch);
}

bool PlacePendingFile(InstallArchive& archive, const PendingFile& file)
{
    bool replacing = file.Installed[0] != 0 && IsExistingFile(file.Path);
    if (!replacing || DeleteFileForced(file.Path)) {
        if (MoveFile(file.Scratch, file.Path))
            return true;
        // With the old file gone, the whole new one under its scratch name is all there is of
        // it: it stays. Otherwise nothing has changed, and the scratch file goes.
        if (!replacing)
            DiscardPendingFile(file);
        return false;
    }
    // Typically in use: the new file waits beside it for the next start of Windows, which
    // carries out the two lines only when both fit whole.
    IniLine replacement[] = {{"NUL", file.Installed}, {file.Installed, file.Scratch}};
    bool fits = true;
    for (const IniLine& line : replacement)
        fits = fits && IniLineFits(line.Key, line.Value);
    if (!fits)
        archive.MessageWithFile(IDS_REPLACEMENT_PATH_TOO_LONG, file.Path, MB_OK | MB_ICONHAND);
    if (!fits || !ScheduleReplacement(file.Installed, file.Scratch)) {
        DiscardPendingFile(file);
        return false;
    }
    archive.RestartNeeded = true;
    return true;
}

namespace {

// Writes the entry's data to the pending file's scratch name, dates it and gives it the
// stored attributes. False after Cancel, a damaged or unreadable entry, or a file that cannot
// be created or written; the scratch file is then removed.
bool WritePending(InstallArchive& archive, ArchiveEntry* entry, const StoredFileHeader& header,
                  const PendingFile& pending)
{
    FileStream* file = archive.CreateDestination(pending.Scratch);
    if (file->Status != StreamOk) {
        Free(file);
        return false;
    }
    bool copied = archive.WriteFileTo(entry, *file) != nullptr;
    SetFileDosTime(file->Handle, header.DosDateTime);
    bool done = copied && !archive.Cancelled();
    Free(file); // closed before its attributes may make it read-only
    if (!done) {
        DiscardPendingFile(pending);
        return false;
    }
    SetAttributes(pending.Scratch, header.Attributes);
    return true;
}

} // namespace

bool Extract(InstallArchive& archive, const char* name)
{
    if (archive.Cancelled())
        return false;
    char path[MaxPath];
    StoredFileHeader header;
    ArchiveEntry* entry = archive.OpenFile(name, path, &header);
    if (entry == nullptr)
        return false;

    if (header.HasVersion != 0
        && !IsOlderVersion(path, header.ProductVersion, header.FileVersion)) {
        archive.PassOver(entry);
        return true;
    }

    // The new file is written whole beside the old one, which stays as it is until then.
    PendingFile pending;
    return BeginPendingFile(path, &pending) && WritePending(archive, entry, header, pending)
        && PlacePendingFile(archive, pending);
}

bool ExtractAll(InstallArchive& archive)
{
    for (int32_t i = 0; i < archive.Directory->Count; i++) {
        ArchiveEntry* entry = archive.Directory->Entry(i);
        if (entry == nullptr || entry->Kind != EntryKindFile)
            continue;
        // A file entry without a name cannot be found by it: a damaged directory.
        if (entry->Name == nullptr || !Extract(archive, entry->Name))
            return false;
    }
    return true;
}

bool CheckDiskSpace(InstallArchive& archive)
{
    DriveNeed needs[256];
    int driveCount = 0;
    for (int32_t i = 0; i < archive.Directory->Count; i++) {
        ArchiveEntry* entry = archive.Directory->Entry(i);
        char path[MaxPath];
        if (entry == nullptr || entry->Kind != EntryKindFile
            || ResolveDestination(archive, entry, path) == nullptr)
            continue; // an entry without a usable destination fails at its extraction
        int d = 0;
        while (d < driveCount && needs[d].Letter != path[0])
            d++;
        if (d == driveCount)
            needs[driveCount++] = {path[0], 0};
        needs[d].Bytes += entry->ExtractedSize();
    }

    for (int d = 0; d < driveCount; d++) {
        char root[] = {needs[d].Letter, ':', '\\', 0};
        int64_t freeBytes = DiskFree(root);
        if (freeBytes < 0) {
            MessageArg arguments[] = {(MessageArg)(unsigned char)needs[d].Letter};
            if (archive.Message(IDS_DRIVE_NOT_READY_CONTINUE, arguments, MB_YESNO | MB_ICONHAND)
                == IDNO)
                return false;
            continue;
        }
        if ((uint64_t)freeBytes < needs[d].Bytes) {
            char freeText[FormatNumberSize], needText[FormatNumberSize];
            MessageArg arguments[] = {(MessageArg)(unsigned char)needs[d].Letter,
                                      (MessageArg)FormatKilobytes((uint64_t)freeBytes, freeText),
                                      (MessageArg)FormatKilobytes(needs[d].Bytes, needText)};
            archive.Message(IDS_NOT_ENOUGH_SPACE, arguments, MB_OK | MB_ICONHAND);
            return false;
        }
    }
    return true;
}
