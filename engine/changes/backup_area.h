// The backup area: files that change records remove are moved into X:\RECYCLED\NORVO\ on
// their own drive under generated names and booked against a per-drive quota, the oldest
// removable backups being given up for space. With the backup mode off a removal is offered to
// the change monitor's agent instead; only when neither takes the file is it deleted. The
// setup engine sets neither up, so every removal there is a plain deletion.
//
// Agent channel: a shared block whose first 20 bytes are a header (command byte at offset 8,
// u32 result at offset 16) and whose offset 20 holds the path as a u16 length and the bytes;
// three events: request (ours), reply and abort.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "objects/collection.h"
#include "objects/linked_list.h"

// Drives C: to Z:; a drive's number is its upper-case letter minus "A".
enum { FirstBackupDrive = 2, LastBackupDrive = 25, BackupDriveCount = 24 };

enum { BackupKindMoved = 1 };

class BackupRecord : public Object {
public:
    char* FileName;          // the file's own name (last component), owned
    char* BackupName;        // its name in the backup folder, owned
    int32_t FileDirectory;   // index into the directory table
    int32_t BackupDirectory; // index into the directory table
    uint32_t Size;           // low 32 bits of the file's size
    uint8_t Kind;            // BackupKindMoved when made by MoveToBackup
    uint8_t Removable;       // only removable backups are given up for space

    BackupRecord(const char* fileName, const char* backupName, int32_t fileDirectory,
                 int32_t backupDirectory, uint32_t size);
    ~BackupRecord() override;
};

// BackupRecords in the order they were booked.
class BackupSet : public ListNode {
public:
    Collection Records;

    BackupSet() : Records(16, 16) {}
};

// The directory table's entries by path (a-z folded); it does not own them.
class DirectoryLookup : public SortedCollection {
public:
    DirectoryLookup() : SortedCollection(16, 16) {}
    ~DirectoryLookup() override;

    void FreeItem(void* item) override;
    int Compare(const void* key1, const void* key2) override;
};

enum { MaxBackupSetName = 63 };

struct BackupArea {
    LinkedList Sets;           // BackupSets, oldest first
    StringList Directories;    // directory paths by index; a free slot is null
    DirectoryLookup Lookup;
    uint32_t Used[BackupDriveCount];  // bytes held in backups, per drive from C:
    uint32_t Quota[BackupDriveCount]; // the most each drive may hold
    BackupSet* Current;        // where new records go; null: backups are off
    uint32_t NameCounter;      // running number of the backup names
    char SetName[MaxBackupSetName + 1];
    CRITICAL_SECTION Lock;     // held while a record is booked

    BackupArea();
    ~BackupArea();
    BackupArea(const BackupArea&) = delete;
    BackupArea& operator=(const BackupArea&) = delete;
};

extern BackupArea TheBackupArea;
// True: RemoveFile moves files into the backup area; false: it asks the agent.
extern bool BackupMode;

// Appends a new backup set and makes it the current one.
BackupSet* StartBackupSet();
// Gives up every set, directory and booking (the files in the backup folders stay), turns
// backups off and clears quotas, counter and set name.
void ClearBackupArea();

// Offers the file to the backup area or the agent, else deletes it; true when the file is
// gone from its place.
bool RemoveFile(const char* path);
// Moves the file to <drive>:\RECYCLED\NORVO\<set name><letter g-z><3 digits> and books it;
// false (the file where it was) when there is no current set, the move fails or the booking
// is refused.
bool MoveToBackup(const char* path);
// Books a moved file against its backup drive's quota, giving up old backups for space.
bool BookBackup(const char* filePath, const char* backupPath, uint32_t size);
// Gives up removable backups on drive, oldest first, until size more bytes fit its quota.
bool FreeSpace(uint32_t size, int drive);
// The directory table's index of path, made when it is new.
int32_t DirectoryIndex(const char* path);

enum {
    AgentHeaderSize = 20,
    AgentCommandOffset = 8,
    AgentResultOffset = 16,
    AgentPathOffset = 20,
    AgentRemoveFileCommand = 11,
    AgentReplyWaitMs = 20000,
};

// The channel's objects stay the caller's; the block holds blockSize bytes.
void AttachAgentChannel(void* block, uint32_t blockSize, HANDLE request, HANDLE reply,
                        HANDLE abort);
void DetachAgentChannel();
// The agent's answer (non-zero: it took the file); 0 without a channel, for a path the block
// cannot hold, and when no reply came within AgentReplyWaitMs (the request is then aborted).
uint32_t AskAgentToRemove(const char* path);
