// Placement of extracted files: destinations, version decisions, replacement at restart,
// time stamps and attributes, and the free-space check.

#include "placement.h"

#include <string.h>

#include "app/settings/settings.h"
#include "app/settings/setup_dirs.h"
#include "objects/file_stream.h"
#include "resources/resource_ids.h"
#include "snapshot/inifiles/text_file_model.h"
#include "support/files.h"
#include "support/strings.h"
#include "support/versions.h"
#include "ui/messages.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A relative name stays inside its folder: it does not start at a root, names no drive (nor
// a stream after a colon), and has no part that Windows reads as "." or ".." (it drops the
// trailing dots and spaces of a part, so "..." and ".. " count too).
bool StaysInsideFolder(const char* name)
{
    if (IsSeparator(name[0]) || StrFindChar(name, ':') != nullptr)
        return false;
    const char* part = name;
    for (const char* p = name;; p++) {
        if (*p != 0 && !IsSeparator(*p))
            continue;
        bool onlyDotsAndSpaces = p > part;
        bool hasDot = false;
        for (const char* q = part; q < p; q++) {
            hasDot = hasDot || *q == '.';
            onlyDotsAndSpaces = onlyDotsAndSpaces && (*q == '.' || *q == ' ');
        }
        if (onlyDotsAndSpaces && hasDot)
            return false;
        if (*p == 0)
            return true;
        part = p + 1;
    }
}

// "X:\..." or "\\SERVER\...": a full path never lands in the current directory.
bool IsFullPath(const char* name)
{
    char letter = (char)(name[0] | 0x20);
    return (letter >= 'a' && letter <= 'z' && name[1] == ':' && name[2] == '\\')
        || (name[0] == '\\' && name[1] == '\\');
}

bool AnythingAt(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistingFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Bytes a file entry occupies once extracted.
uint32_t ExtractedSize(const ArchiveEntry* entry)
{
    if (entry->Blocks != nullptr)
        return entry->Blocks->OriginalSize;
    return entry->Size > StoredFileHeaderSize ? entry->Size - StoredFileHeaderSize : 0;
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

char* ResolveDestination(InstallArchive& archive, const ArchiveEntry* entry, char* buffer)
{
    const char* folder;
    switch (entry->Destination()) {
    case EntryInTargetDir: folder = archive.TargetDir; break;
    case EntryInWindowsDir: folder = WindowsDir; break;
    case EntryInSystemDir: folder = SystemDir; break;
    default: folder = ""; break;
    }
    const char* name = entry->Name;
    if (folder == nullptr || name == nullptr)
        return nullptr;
    if (entry->Destination() == EntryFullPath ? !IsFullPath(name) : !StaysInsideFolder(name))
        return nullptr;
    if (StrLength(folder) + StrLength(name) >= MaxPath)
        return nullptr;
    StrAppend(StrCopy(buffer, folder), name);
    return buffer;
}

bool ChooseReplacementName(const char* path, char* shortPath, char* candidate)
{
    DWORD length = GetShortPathNameA(path, shortPath, MaxPath);
    if (length == 0 || length >= MaxPath)
        return false;
    char directory[MaxPath], name[MaxPath];
    SplitPath(shortPath, directory, name, nullptr);
    if (StrLength(directory) + StrLength(name) + 4 >= MaxPath)
        return false;
    char* number = StrCopyEnd(StrCopyEnd(candidate, directory), name);
    for (int n = 0; n <= 999; n++) {
        wsprintfA(number, ".%03d", n);
        if (!AnythingAt(candidate))
            return true;
    }
    return false;
}

bool ScheduleReplacement(const char* shortPath, const char* candidate)
{
    // Windows carries the lines out in order at its next start: the old file goes, then the
    // new one takes its name. One rewrite holds both, so the first never stands alone: it
    // would delete the old file with nothing to take its place.
    IniLine lines[] = {{"NUL", shortPath}, {shortPath, candidate}};
    return AddIniLines("Rename", lines, 2, "wininit.ini");
}

namespace {

// Writes the entry's data to path and dates the file. When the file is complete and replaces
// the in-use file `replaced` (its 8.3 path; null for none), the replacement is scheduled; then
// the file gets the stored attributes. False after Cancel, a damaged or unreadable entry, a
// file that cannot be created or written, or a schedule that could not be written. A failed
// ordinary file stays as far as it was written; a failed replacement is removed.
bool WriteExtracted(InstallArchive& archive, ArchiveEntry* entry, const StoredFileHeader& header,
                    const char* path, const char* replaced)
{
    FileStream* file = archive.CreateDestination(path);
    if (file->Status != StreamOk) {
        Free(file);
        return false;
    }
    bool copied = archive.ExtractTo(entry, *file, entry->Size - StoredFileHeaderSize) != nullptr;
    SetFileDosTime(file->Handle, header.DosDateTime);
    bool done = copied && !archive.Cancelled();
    Free(file); // closed before its attributes may make it read-only
    if (replaced != nullptr) {
        if (done)
            done = ScheduleReplacement(replaced, path);
        if (!done)
            DeleteFileA(path);
    }
    if (done)
        SetFileAttributesA(path, header.Attributes);
    return done;
}

} // namespace

bool Extract(InstallArchive& archive, const char* name)
{
    if (archive.Cancelled())
        return false;
    ArchiveEntry* entry = archive.FindFile(name, EntryKindFile);
    if (entry == nullptr || entry->Size < StoredFileHeaderSize)
        return false;
    char path[MaxPath];
    if (ResolveDestination(archive, entry, path) == nullptr)
        return false;
    archive.Notify(path);

    uint8_t headerBytes[StoredFileHeaderSize];
    if (archive.ReadData(entry, headerBytes, sizeof headerBytes) == nullptr)
        return false;
    StoredFileHeader header;
    ReadStoredFileHeader(headerBytes, &header);

    if (header.HasVersion != 0
        && !IsOlderVersion(path, header.ProductVersion, header.FileVersion)) {
        archive.Progress((int32_t)(entry->Size - StoredFileHeaderSize));
        return true;
    }

    if (!IsExistingFile(path) || DeleteFileForced(path))
        return WriteExtracted(archive, entry, header, path, nullptr);

    // Typically in use: the new file waits beside it for the next start of Windows. It is
    // written whole before wininit.ini names it, and goes again when anything fails, so that
    // the next start never puts a partial file, or none, in the place of the old one.
    char inUse[MaxPath], replacement[MaxPath];
    if (!ChooseReplacementName(path, inUse, replacement))
        return false;
    if (!WriteExtracted(archive, entry, header, replacement, inUse))
        return false;
    archive.RestartNeeded = true;
    return true;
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
        needs[d].Bytes += ExtractedSize(entry);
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
