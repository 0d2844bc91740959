// Placement of extracted files: destinations, version decisions, replacement at restart,
// time stamps and attributes, the free-space check and the change monitor's directory.

#include "placement.h"

#include <stdio.h>
#include <string.h>

#include "app/settings.h"
#include "app/setup_dirs.h"
#include "objects/file_stream.h"
#include "resources/resource_ids.h"
#include "snapshot/text_file_model.h"
#include "support/files.h"
#include "support/strings.h"
#include "support/versions.h"
#include "ui/messages.h"

namespace {

const char ProductSubkeyChangeMonitor[] = "ChangeMonitor";
const char ChangeMonitorValue[] = "Dir";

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

bool ScheduleReplacement(char* path)
{
    char shortPath[MaxPath];
    DWORD length = GetShortPathNameA(path, shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath)
        return false;
    char directory[MaxPath], name[MaxPath];
    SplitPath(shortPath, directory, name, nullptr);

    char candidate[MaxPath];
    bool found = false;
    for (int n = 0; n <= 999 && !found; n++) {
        if (snprintf(candidate, sizeof candidate, "%s%s.%03d", directory, name, n)
            >= (int)sizeof candidate)
            return false;
        found = !AnythingAt(candidate);
    }
    if (!found)
        return false;

    // Windows carries the lines out in order at its next start: the old file goes, then the
    // new one takes its name.
    AddIniLine("Rename", "NUL", shortPath, "wininit.ini");
    AddIniLine("Rename", shortPath, candidate, "wininit.ini");
    StrCopy(path, candidate);
    return true;
}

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
    uint32_t dataSize = entry->Size - StoredFileHeaderSize;

    if (header.HasVersion != 0
        && !IsOlderVersion(path, header.ProductVersion, header.FileVersion)) {
        archive.Progress((int32_t)dataSize);
        return true;
    }

    if (IsExistingFile(path) && !DeleteFileForced(path)) {
        // Typically in use: the new file waits beside it for the next start of Windows.
        if (!ScheduleReplacement(path))
            return false;
        archive.RestartNeeded = true;
    }

    FileStream file(path, CreateReadWrite | ShareNone);
    if (file.Status != StreamOk)
        return false;
    bool copied = archive.ExtractTo(entry, file, dataSize) != nullptr;
    SetFileDosTime(file.Handle, header.DosDateTime);
    bool done = copied && !archive.Cancelled();
    CloseHandle(file.Handle);
    file.Handle = INVALID_HANDLE_VALUE;
    if (done)
        SetFileAttributesA(path, header.Attributes);
    return done;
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

bool GetChangeMonitorDir(char* path)
{
    char fallback[MaxPath];
    StrAppendMax(StrCopy(fallback, SourceDir), "CHGMON", sizeof fallback - 1);
    ReadProductString(ProductSubkeyChangeMonitor, ChangeMonitorValue, fallback, MaxPath, path);
    size_t length = StrLength(path);
    if (length > 0 && path[length - 1] == '\\')
        return true;
    if (length + 1 >= MaxPath)
        return false;
    AddBackslash(path);
    return true;
}

bool EnsureChangeMonitorDir(char* path)
{
    char directory[MaxPath];
    if (!GetChangeMonitorDir(directory))
        return false;
    if (!DirectoryExists(directory)) {
        RemoveBackslash(directory);
        if (CreateDirectoryPath(directory, false, true) != 1)
            return false;
        WriteProductString(ProductSubkeyChangeMonitor, ChangeMonitorValue, directory);
        AddBackslash(directory);
    }
    if (path != nullptr)
        StrCopy(path, directory);
    return true;
}
