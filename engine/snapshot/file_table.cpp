// The file information table's module: the one table, NORVO.FIT, and the use count.

#include "file_table.h"

#include <string.h>

#include "objects/buffered_stream.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/strings.h"
#include "system/setup_state.h"

// Holds the process's single table and moves it between memory and disk. A read builds its roots
// in a separate array and hands them to the table only once the whole stream has been read without
// error; a save walks the same roots back out through a buffered stream. The module's start has to
// come first, because loading needs the registered types and the path, and saving needs the lock.
char FileInfoTablePath[MaxPath];
uint8_t FileInfoTableUseCount;
CRITICAL_SECTION TableLock;
volatile LONG FileTableWork;

static FileInfoTable g_table;

// Reads and writes of NORVO.FIT in pieces this large: a few hundred system calls for a whole
// drive instead of thousands.
static const uint32_t kTableBuffer = 32768;
static const char kTableFileName[] = "NORVO.FIT";

void InitFileInfoTableModule()
{
    RegisterFileTableTypes();
    // SourceDir must be set by now and end in its separator, as the file name is appended
    // directly.
    StrCopyMax(FileInfoTablePath, SourceDir, MaxPath - 1);
    StrAppendMax(FileInfoTablePath, kTableFileName, MaxPath - 1);
    InitializeCriticalSection(&TableLock);
}

void DoneFileInfoTableModule()
{
    DeleteCriticalSection(&TableLock);
}

FileInfoTable* GetFileInfoTableObject()
{
    return &g_table;
}

// roots may be null, and so may its slots.
static void FreeRoots(TableRoot** roots, uint8_t count)
{
    // The null test lets a read that failed before allocating its array clean up here too.
    for (uint8_t i = 0; roots != nullptr && i < count; i++)
        Free(roots[i]);
    GeneralRelease(roots);
}

static void EmptyTable(FileInfoTable* table)
{
    FreeRoots(table->Roots, table->RootCount);
    table->Roots = nullptr;
    table->RootCount = 0;
}

void EmptyFileInfoTable()
{
    EmptyTable(&g_table);
}

void SetFileInfoTableRoots(TableRoot** roots, uint8_t count)
{
    // The old array is freed here, so roots must not be the array the table already holds.
    EmptyFileInfoTable();
    g_table.Roots = roots;
    g_table.RootCount = count;
}

int ReadFileInfoTable(Stream& stream, FileInfoTable* table)
{
    EmptyTable(table);
    FileTableHeader header;
    uint8_t count = 0;
    if (ReadFileTableStart(stream, &header, &count) != FileTableStartOk && stream.Status == StreamOk)
        stream.Error(StreamReadError, StreamInfoBadData); // missing, damaged, newer or foreign
    TableRoot** roots = nullptr;
    if (stream.Status == StreamOk && count != 0) {
        roots = (TableRoot**)GeneralAllocate(count * sizeof(TableRoot*));
        memset(roots, 0, count * sizeof(TableRoot*));
    }
    for (uint8_t i = 0; i < count && stream.Status == StreamOk; i++) {
        Object* root = stream.Get();
        if (!IsTableRoot(root)) {
            // No slot of this program's tables is empty, and nothing else is a root.
            Free(root);
            if (stream.Status == StreamOk)
                stream.Error(StreamReadError, StreamInfoBadData);
            break;
        }
        roots[i] = static_cast<TableRoot*>(root);
    }

    if (stream.Status != StreamOk) {
        FreeRoots(roots, count);
        return -1;
    }
    table->Roots = roots;
    table->RootCount = count;
    return 0;
}

int LoadFileInfoTable()
{
    BufferedStream stream(FileInfoTablePath, OpenRead | ShareRead, kTableBuffer);
    return ReadFileInfoTable(stream, &g_table);
}

void WriteFileInfoTable(Stream& stream, FileInfoTable* table)
{
    WriteFileTableStart(stream, table->RootCount);
    for (uint8_t i = 0; i < table->RootCount; i++)
        stream.Put(table->Roots[i]);
}

void SaveFileInfoTable()
{
    bool failed;
    {
        // The inner block closes this unshared stream before the file may have to be deleted.
        BufferedStream stream(FileInfoTablePath, CreateReadWrite | ShareNone, kTableBuffer);
        EnterCriticalSection(&TableLock);
        WriteFileInfoTable(stream, &g_table);
        LeaveCriticalSection(&TableLock);
        // The last buffer is written here, not when the stream closes, so that its failure
        // is seen too.
        stream.Flush();
        failed = stream.Status != StreamOk;
    }
    if (failed)
        DeleteFileForced(FileInfoTablePath);
}

void ReleaseFileInfoTable(bool save)
{
    // Without this test the unsigned count would wrap from 0 to 255.
    if (FileInfoTableUseCount == 0)
        return;
    if (--FileInfoTableUseCount != 0)
        return;
    if (save)
        SaveFileInfoTable();
    // The table is emptied even when the save failed.
    EmptyFileInfoTable();
}
