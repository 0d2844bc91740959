// The backup area and the agent channel behind RemoveFile.

#include "backup_area.h"

#include <string.h>

#include "support/memory.h"
#include "support/paths.h"
#include "support/strings.h"

BackupArea TheBackupArea;
bool BackupMode = false;

BackupRecord::BackupRecord(const char* fileName, const char* backupName, int32_t fileDirectory,
                           int32_t backupDirectory, uint32_t size)
    : FileName(StrDuplicate(fileName)), BackupName(StrDuplicate(backupName)),
      FileDirectory(fileDirectory), BackupDirectory(backupDirectory), Size(size),
      Kind(BackupKindMoved), Removable(1)
{
}

BackupRecord::~BackupRecord()
{
    StrRelease(FileName);
    StrRelease(BackupName);
}

DirectoryLookup::~DirectoryLookup()
{
    DeleteAll();
}

void DirectoryLookup::FreeItem(void*)
{
}

int DirectoryLookup::Compare(const void* key1, const void* key2)
{
    return StrCompareNoCase((const char*)key1, (const char*)key2);
}

BackupArea::BackupArea()
    : Directories(16, 16), Used(), Quota(), Current(nullptr), NameCounter(0), SetName()
{
    InitializeCriticalSection(&Lock);
}

BackupArea::~BackupArea()
{
    DeleteCriticalSection(&Lock);
}

BackupSet* StartBackupSet()
{
    BackupSet* set = new BackupSet;
    TheBackupArea.Sets.Add(set);
    TheBackupArea.Current = set;
    return set;
}

void ClearBackupArea()
{
    BackupArea& area = TheBackupArea;
    area.Current = nullptr;
    area.Sets.DeleteAll();
    area.Lookup.DeleteAll();
    area.Directories.FreeAll();
    memset(area.Used, 0, sizeof(area.Used));
    memset(area.Quota, 0, sizeof(area.Quota));
    area.NameCounter = 0;
    area.SetName[0] = 0;
}

// The drive's slot in Used and Quota, or -1 for a drive outside C: to Z:.
static int DriveSlot(int drive)
{
    return drive >= FirstBackupDrive && drive <= LastBackupDrive ? drive - FirstBackupDrive : -1;
}

static int DriveOfPath(const char* path)
{
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z')
        letter = (char)(letter - 'a' + 'A');
    return letter - 'A';
}

int32_t DirectoryIndex(const char* path)
{
    BackupArea& area = TheBackupArea;
    int32_t at;
    if (area.Lookup.Search(path, &at))
        return area.Directories.IndexOf(area.Lookup.At(at));
    // Even an empty path gets a string of its own: a null entry is a free slot.
    size_t size = StrLength(path) + 1;
    char* entry = (char*)memcpy(GeneralAllocate(size), path, size);
    int32_t index = area.Directories.IndexOf(nullptr);
    if (index >= 0) {
        area.Directories.AtPut(index, entry);
    } else {
        index = area.Directories.Count;
        area.Directories.Insert(entry);
    }
    area.Lookup.AtInsert(at, entry);
    return index;
}

bool FreeSpace(uint32_t size, int drive)
{
    BackupArea& area = TheBackupArea;
    int slot = DriveSlot(drive);
    if (slot < 0)
        return false;
    for (ListNode* node = area.Sets.Next; node != &area.Sets; node = node->Next) {
        Collection& records = static_cast<BackupSet*>(node)->Records;
        for (int32_t i = 0; i < records.Count;) {
            BackupRecord* record = (BackupRecord*)records.At(i);
            const char* directory = record->BackupDirectory >= 0
                                            && record->BackupDirectory < area.Directories.Count
                                        ? (const char*)area.Directories.At(record->BackupDirectory)
                                        : nullptr;
            if (record->Kind != BackupKindMoved || !record->Removable || directory == nullptr
                || DriveOfPath(directory) != drive) {
                i++;
                continue;
            }
            area.Used[slot] = area.Used[slot] > record->Size ? area.Used[slot] - record->Size : 0;
            char backupPath[2 * MaxPath];
            StrCopyMax(backupPath, directory, MaxPath - 1);
            StrAppend(backupPath, "\\");
            StrAppendMax(backupPath, record->BackupName != nullptr ? record->BackupName : "",
                         sizeof(backupPath) - 1);
            DeleteFileA(backupPath);
            records.AtFree(i);
            if ((uint64_t)area.Used[slot] + size <= area.Quota[slot])
                return true;
        }
    }
    return false;
}

// Splits path at its last backslash: the directory part's index and the name after it.
static int32_t SplitForBooking(const char* path, const char** name)
{
    char directory[MaxPath];
    StrCopyMax(directory, path, MaxPath - 1);
    char* slash = StrFindLastChar(directory, '\\');
    const char* last = StrFindLastChar(path, '\\');
    *name = last != nullptr ? last + 1 : path;
    if (slash != nullptr)
        *slash = 0;
    else
        directory[0] = 0;
    return DirectoryIndex(directory);
}

bool BookBackup(const char* filePath, const char* backupPath, uint32_t size)
{
    BackupArea& area = TheBackupArea;
    int drive = DriveOfPath(backupPath);
    int slot = DriveSlot(drive);
    if (slot < 0 || area.Current == nullptr || size > area.Quota[slot])
        return false;
    if ((uint64_t)area.Used[slot] + size > area.Quota[slot] && !FreeSpace(size, drive))
        return false;
    const char* fileName;
    const char* backupName;
    int32_t fileDirectory = SplitForBooking(filePath, &fileName);
    int32_t backupDirectory = SplitForBooking(backupPath, &backupName);
    area.Current->Records.Insert(
        new BackupRecord(fileName, backupName, fileDirectory, backupDirectory, size));
    area.Used[slot] += size;
    return true;
}

bool MoveToBackup(const char* path)
{
    BackupArea& area = TheBackupArea;
    if (area.Current == nullptr)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);

    uint32_t letter = area.NameCounter / 1000 + 'g';
    if (letter > 'z') {
        letter = 'g';
        area.NameCounter = 0;
    }
    ULONG_PTR arguments[5] = {(ULONG_PTR)(unsigned char)path[0],
                              (ULONG_PTR) ":\\RECYCLED\\NORVO\\", (ULONG_PTR)area.SetName,
                              (ULONG_PTR)letter, (ULONG_PTR)(area.NameCounter % 1000)};
    char backupPath[1025]; // wvsprintfA writes at most 1024 characters
    wvsprintfA(backupPath, "%c%s%s%c%03i", (va_list)(void*)arguments);
    if (!MoveFileA(path, backupPath))
        return false;

    EnterCriticalSection(&area.Lock);
    bool booked = BookBackup(path, backupPath, data.nFileSizeLow);
    if (booked)
        area.NameCounter++;
    LeaveCriticalSection(&area.Lock);
    if (!booked)
        MoveFileA(backupPath, path);
    return booked;
}

struct AgentChannel {
    uint8_t* Block = nullptr;
    uint32_t BlockSize = 0;
    HANDLE Request = nullptr;
    HANDLE Reply = nullptr;
    HANDLE Abort = nullptr;
    uint8_t Header[AgentHeaderSize] = {};
    CRITICAL_SECTION Lock;

    AgentChannel() { InitializeCriticalSection(&Lock); }
    ~AgentChannel() { DeleteCriticalSection(&Lock); }
};

static AgentChannel g_agent;

void AttachAgentChannel(void* block, uint32_t blockSize, HANDLE request, HANDLE reply,
                        HANDLE abort)
{
    EnterCriticalSection(&g_agent.Lock);
    g_agent.Block = (uint8_t*)block;
    g_agent.BlockSize = blockSize;
    g_agent.Request = request;
    g_agent.Reply = reply;
    g_agent.Abort = abort;
    memset(g_agent.Header, 0, sizeof(g_agent.Header));
    LeaveCriticalSection(&g_agent.Lock);
}

void DetachAgentChannel()
{
    AttachAgentChannel(nullptr, 0, nullptr, nullptr, nullptr);
}

uint32_t AskAgentToRemove(const char* path)
{
    EnterCriticalSection(&g_agent.Lock);
    uint32_t result = 0;
    size_t length = StrLength(path);
    // Without a channel there is nobody to ask; a path the block cannot hold is not sent.
    if (g_agent.Block != nullptr && length <= 0xFFFF
        && AgentPathOffset + 2 + length <= g_agent.BlockSize) {
        ResetEvent(g_agent.Request);
        ResetEvent(g_agent.Reply);
        ResetEvent(g_agent.Abort);
        uint16_t stored = (uint16_t)length;
        memcpy(g_agent.Block + AgentPathOffset, &stored, sizeof(stored));
        memcpy(g_agent.Block + AgentPathOffset + 2, path, length);
        g_agent.Header[AgentCommandOffset] = AgentRemoveFileCommand;
        memcpy(g_agent.Block, g_agent.Header, AgentHeaderSize);
        SetEvent(g_agent.Request);
        HANDLE answers[2] = {g_agent.Reply, g_agent.Abort};
        if (WaitForMultipleObjects(2, answers, FALSE, AgentReplyWaitMs) == WAIT_OBJECT_0) {
            memcpy(g_agent.Header, g_agent.Block, AgentHeaderSize);
            memcpy(&result, g_agent.Header + AgentResultOffset, sizeof(result));
        } else {
            SetEvent(g_agent.Abort);
        }
    }
    LeaveCriticalSection(&g_agent.Lock);
    return result;
}

bool RemoveFile(const char* path)
{
    bool taken = BackupMode ? MoveToBackup(path) : AskAgentToRemove(path) != 0;
    return taken || DeleteFileA(path);
}
