// The scan pass: the roots of the fixed drives, then a depth-first walk of each drive on an
// explicit work list, so that a deep tree costs heap rather than stack.

#include "scanner.h"

#include "file_table.h"
#include "objects/collection.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/strings.h"
#include "ui/messagebox.h"
#include "ui/texts.h"

namespace {

// A directory waiting to be scanned.
class ScanJob : public Stackable {
public:
    DirContents* Contents;
    char* Path; // ends with a backslash; owned

    ScanJob(DirContents* contents, const char* path) : Contents(contents), Path(StrDuplicate(path)) {}
    ~ScanJob() override { StrRelease(Path); }
};

// Paths of directories that are listed, and of entries that are entered (with the
// backslash of a directory), are at most this long.
const size_t kMaxListedDirectory = 256;
const size_t kMaxEntryPath = MaxPath - 1;

const uint8_t kFirstDrive = 2; // C:; A: and B: are never looked at
const uint8_t kLastDrive = 25; // Z:

ScanProgressProc g_progress; // only during a refresh
bool g_cancel;               // set only by a callback's 0
double g_done;               // bytes of the files listed so far
double g_total;              // bytes used on the drives

void Report(uint8_t kind, uintptr_t value)
{
    if (g_progress != nullptr && g_progress(kind, value) == 0)
        g_cancel = true;
}

void MakeRootPath(char* path, uint8_t drive)
{
    path[0] = (char)('A' + drive);
    path[1] = ':';
    path[2] = '\\';
    path[3] = 0;
}

bool IsExcludedTopDirectory(const char* name)
{
    return StrCompareNoCase(name, "RECYCLED") == 0 || StrCompareNoCase(name, "NRVORBIN") == 0;
}

bool FileHasChanged(const FileEntry* entry, const WIN32_FIND_DATAA& data)
{
    uint32_t size = data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow;
    return CompareFileTime(&data.ftLastWriteTime, &entry->LastWrite) != 0 || size != entry->Size;
}

// A changed file's entry gives its place to the new one; under TableLock, so that a save
// never meets a freed entry.
void ReplaceEntry(DirContents* contents, int32_t index, TableEntry* replacement)
{
    EnterCriticalSection(&TableLock);
    Free(contents->EntryAt(index));
    contents->AtPut(index, replacement);
    LeaveCriticalSection(&TableLock);
}

// Frees the entries the listing did not show (with their subtrees), clears the marks of the
// others and closes the gaps, all under one hold of TableLock: a save then sees the list
// either before or after, never with empty slots.
void DropUnseenEntries(DirContents* contents)
{
    EnterCriticalSection(&TableLock);
    for (int32_t i = 0; i < contents->Count; i++) {
        TableEntry* entry = contents->EntryAt(i);
        if (entry->Flags & EntrySeen) {
            entry->Flags &= ~EntrySeen;
        } else {
            Free(entry);
            contents->AtPut(i, nullptr);
        }
    }
    contents->Pack();
    LeaveCriticalSection(&TableLock);
}

// Where the scan of one directory expects the next entry of each group (files, directories).
// Wine lists a directory sorted by name, without letter case, and so do the file systems of
// Windows, nearly as the table keeps it: the slot after the last entry of the group is tried
// before a binary search, which then runs only where the two orders differ. -1: not known yet.
struct ListingCursor {
    int32_t Next[2] = {0, -1};
};

// What DirContents::Find answers, with the cursor's slot tried first.
bool FindListed(DirContents* contents, const char* name, bool isDirectory,
                const ListingCursor& cursor, int32_t* index)
{
    EntryKey key = {isDirectory ? EntryDirectory : EntryFile, const_cast<char*>(name)};
    int32_t slot = cursor.Next[isDirectory ? 1 : 0];
    if (slot >= 0 && slot <= contents->Count) {
        int there = slot < contents->Count ? contents->Compare(contents->KeyOf(contents->Items[slot]), &key)
                                           : 1;
        if (there == 0) {
            *index = slot;
            return true;
        }
        if (there > 0
            && (slot == 0 || contents->Compare(contents->KeyOf(contents->Items[slot - 1]), &key) < 0)) {
            *index = slot;
            return false;
        }
    }
    return contents->Find(name, key.Kind, index);
}

// After the entry at index was found or (inserted) put in: the next of its group is expected
// after it, and an inserted file moves every directory one slot on.
void MoveCursor(ListingCursor& cursor, bool isDirectory, int32_t index, bool inserted)
{
    cursor.Next[isDirectory ? 1 : 0] = index + 1;
    if (inserted && !isDirectory && cursor.Next[1] >= 0)
        cursor.Next[1]++;
}

// One listed entry of the directory whose path (length characters) is in path. False when
// the listing of this directory must end (a path too long for the table).
bool ScanEntry(DirContents* contents, char* path, size_t length, const WIN32_FIND_DATAA& data,
               ListingCursor& cursor, ObjectStack& jobs)
{
    FileTableWork++;
    const char* name = data.cFileName;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
        return true;
    bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (g_progress != nullptr && !isDirectory)
        g_done += (double)data.nFileSizeHigh * 4294967296.0 + data.nFileSizeLow;

    size_t nameLength = StrLength(name);
    if (length + nameLength + (isDirectory ? 1 : 0) > kMaxEntryPath) {
        ShowWarning(TextId(IDS_PATH_TOO_LONG), nullptr);
        return false;
    }
    if (isDirectory && (contents->ContentsFlags & ContentsDriveTop) && IsExcludedTopDirectory(name))
        return true;

    int32_t index;
    TableEntry* entry;
    bool found = FindListed(contents, name, isDirectory, cursor, &index);
    if (!found) {
        entry = isDirectory ? static_cast<TableEntry*>(new DirEntry(data)) : FileEntry::Listed(data);
        contents->InsertAt(index, entry);
    } else {
        entry = contents->EntryAt(index);
        if (!isDirectory && FileHasChanged(static_cast<FileEntry*>(entry), data)) {
            entry = FileEntry::Listed(data);
            ReplaceEntry(contents, index, entry);
        }
    }
    MoveCursor(cursor, isDirectory, index, !found);
    entry->Flags |= EntrySeen;
    if (isDirectory) {
        // Only a directory's path is needed: its job lists it later.
        char* end = StrCopyEnd(path + length, name);
        end[0] = '\\';
        end[1] = 0;
        jobs.Push(new ScanJob(&static_cast<DirEntry*>(entry)->Contents, path));
        path[length] = 0;
    }
    return true;
}

// Lists the directory whose path is in path (a MaxPath buffer) into its contents. Once the
// scan is cancelled the directory is still reported and opened, but nothing is read or
// changed.
void ScanDirectory(DirContents* contents, char* path, ObjectStack& jobs)
{
    FileTableWork++;
    Report(ScanEnteringDirectory, (uintptr_t)path);
    size_t length = StrLength(path);
    if (length > kMaxListedDirectory)
        return;

    StrCopy(path + length, "*.*");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    path[length] = 0;
    if (search != INVALID_HANDLE_VALUE) {
        ListingCursor cursor;
        // A directory may hold thousands of files: the cancel is asked for before each one.
        for (bool listed = true; listed && !g_cancel;) {
            if (!ScanEntry(contents, path, length, data, cursor, jobs))
                break;
            listed = FindNextFileA(search, &data) != 0;
            if (listed)
                Report(ScanNextEntry, 0);
        }
        FindClose(search);
    }
    if (!g_cancel)
        DropUnseenEntries(contents);
    Report(ScanDirectoryDone, ScanPercent(g_done, g_total));
}

void WalkDrive(TableRoot* root, const char* rootPath)
{
    char path[MaxPath];
    ObjectStack jobs;
    jobs.Push(new ScanJob(root, rootPath));
    while (!jobs.IsEmpty()) {
        ScanJob* job = static_cast<ScanJob*>(jobs.Pop());
        DirContents* contents = job->Contents;
        StrCopyMax(path, job->Path, MaxPath - 1);
        Free(job);
        ScanDirectory(contents, path, jobs);
    }
}

// The DriveRoot of drive taken out of the table (its slot emptied), or null.
TableRoot* TakeDriveRoot(FileInfoTable* table, uint8_t drive)
{
    for (uint8_t i = 0; i < table->RootCount; i++) {
        TableRoot* root = table->Roots[i];
        if (root != nullptr && root->RootKind == RootDrive
            && static_cast<DriveRoot*>(root)->Drive == drive) {
            table->Roots[i] = nullptr;
            return root;
        }
    }
    return nullptr;
}

// One root per fixed drive, in drive order, kept from the table where it had one; every
// other root (a drive gone or no longer fixed, every share) goes with its tree.
void RebuildRoots(FileInfoTable* table)
{
    TableRoot* roots[kLastDrive - kFirstDrive + 1];
    uint8_t count = 0;
    for (uint8_t drive = kFirstDrive; drive <= kLastDrive; drive++) {
        char rootPath[4];
        MakeRootPath(rootPath, drive);
        UINT type = GetDriveTypeA(rootPath);
        FileTableWork++; // every question is a step: a stopping worker is seen at work
        if (type != DRIVE_FIXED)
            continue;
        TableRoot* root = TakeDriveRoot(table, drive);
        roots[count++] = root != nullptr ? root : new DriveRoot(drive);
    }
    TableRoot** kept = nullptr;
    if (count != 0) {
        kept = (TableRoot**)GeneralAllocate(count * sizeof(TableRoot*));
        for (uint8_t i = 0; i < count; i++)
            kept[i] = roots[i];
    }
    SetFileInfoTableRoots(kept, count);
}

double UsedBytes(const char* rootPath)
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    BOOL answered = GetDiskFreeSpaceA(rootPath, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                      &totalClusters);
    FileTableWork++; // a large drive takes a while to tell: a step of its own
    if (!answered)
        return 0;
    double cluster = (double)sectorsPerCluster * bytesPerSector;
    return cluster * totalClusters - cluster * freeClusters;
}

uint8_t DriveOf(const TableRoot* root)
{
    return static_cast<const DriveRoot*>(root)->Drive; // after RebuildRoots every root is one
}

int ScanPass()
{
    FileInfoTable* table = GetFileInfoTableObject();
    RebuildRoots(table);
    char rootPath[4];
    g_done = g_total = 0;
    if (g_progress != nullptr) {
        for (uint8_t i = 0; i < table->RootCount && !g_cancel; i++) {
            MakeRootPath(rootPath, DriveOf(table->Roots[i]));
            g_total += UsedBytes(rootPath);
        }
    }
    g_cancel = false;
    for (uint8_t i = 0; i < table->RootCount && !g_cancel; i++) {
        MakeRootPath(rootPath, DriveOf(table->Roots[i]));
        WalkDrive(table->Roots[i], rootPath);
    }
    return g_cancel ? ScanCancelled : ScanCompleted;
}

} // namespace

uint32_t ScanPercent(double done, double total)
{
    if (done >= total)
        return 100;
    return (uint32_t)(done / total * 100.0 + 0.5); // halves up
}

int RefreshFileInfoTable(ScanProgressProc progress)
{
    g_progress = progress;
    g_cancel = false;
    // With a use open the table in memory is current; otherwise start from the file, or
    // from nothing.
    if (FileInfoTableUseCount == 0
        && (!FileExists(FileInfoTablePath) || LoadFileInfoTable() != 0))
        EmptyFileInfoTable();
    int result = ScanPass();
    g_progress = nullptr;
    if (result == ScanCompleted)
        FileInfoTableUseCount++;
    return result;
}
