// File trees of change records: directories (221), files (220) and changed files (222).

#include "backup_area.h"
#include "change_record_reports.h"
#include "objects/collection.h"
#include "support/files.h"
#include "support/strings.h"

// The find data of path when it names a file (not a directory).
static bool FindFileData(const char* path, WIN32_FIND_DATAA* data)
{
    if (path == nullptr)
        return false;
    HANDLE search = FindFirstFileA(path, data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

static bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The names of the directory's subdirectories, "." and ".." included; null when the
// directory cannot be listed.
static StringCollection* ReadSubdirectoryNames(const char* directory)
{
    char pattern[MaxPath];
    StrCopyMax(pattern, directory, MaxPath - 1);
    if (!AppendPathComponent(pattern, "*.*"))
        return nullptr;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return nullptr;
    StringCollection* names = new StringCollection(16, 16);
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            continue;
        char* copy = StrDuplicate(data.cFileName);
        int32_t at;
        if (copy != nullptr && !names->Search(copy, &at))
            names->AtInsert(at, copy);
        else
            StrRelease(copy);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

void DirectoryRecord::ReadFresh(char* path)
{
    Children.DeleteAll();
    size_t length = StrLength(path);
    if (!AppendPathComponent(path, "*.*"))
        return;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(path, &data);
    path[length] = 0;
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (IsDotEntry(data.cFileName))
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            DirectoryRecord* directory = new DirectoryRecord(data.cFileName, ChangeExtra);
            if (AppendPathComponent(path, data.cFileName)) {
                directory->ReadFresh(path);
                path[length] = 0;
            }
            Children.AddFirst(directory);
        } else {
            Children.AddFirst(new FileRecord(data.cFileName, ChangeExtra));
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

static void UpdateChildrenAt(ChangeList& children, ChangeUpdateContext* context, size_t length)
{
    for (ChangeRecord* child = children.First(); child != nullptr;) {
        ChangeRecord* next = children.After(child);
        context->Path[length] = 0;
        child->Update(context);
        child = next;
    }
    context->Path[length] = 0;
}

void DirectoryRecord::Update(ChangeUpdateContext* context)
{
    char* path = context->Path;
    ChangeUpdateContext own = *context;
    if (path[0] == 0) {
        StrCopyMax(path, Name != nullptr ? Name : "", MaxPath - 1);
        if (State == ChangeMissing) {
            ReadFresh(path);
        } else {
            own.Names = ReadSubdirectoryNames(path);
            UpdateChildrenAt(Children, &own, StrLength(path));
            ::Free(own.Names);
        }
        path[0] = 0;
        State = StateFromChildren();
        return;
    }

    size_t parentLength = StrLength(path);
    if (!AppendPathComponent(path, Name)) {
        State = ChangeDone;
        return;
    }
    bool exists = Name != nullptr && context->Names != nullptr && context->Names->Contains(Name);
    if (State == ChangeMissing) {
        if (exists) {
            ReadFresh(path);
            State = ChangeExtra;
        } else {
            State = ChangeDone;
        }
    } else {
        own.Names = exists ? ReadSubdirectoryNames(path) : nullptr;
        UpdateChildrenAt(Children, &own, StrLength(path));
        ::Free(own.Names);
        if (State == ChangeExtra) {
            State = !exists ? (uint8_t)ChangeMissing : StateFromChildren();
        } else if (Children.AllDone()) {
            State = ChangeDone;
        } else if (!exists) {
            State = ChangeMissing;
        }
    }
    path[parentLength] = 0;
}

static void ApplyChildrenAt(ChangeList& children, ChangeContext& context, size_t length)
{
    for (ChangeRecord* child = children.First(); child != nullptr;) {
        ChangeRecord* next = children.After(child);
        context.Path[length] = 0;
        child->Apply(context);
        child = next;
    }
    context.Path[length] = 0;
}

void DirectoryRecord::Apply(ChangeContext& context)
{
    if (context.Path[0] == 0) {
        StrCopyMax(context.Path, Name != nullptr ? Name : "", MaxPath - 1);
        ApplyChildrenAt(Children, context, StrLength(context.Path));
        context.Path[0] = 0;
        State = StateFromChildren();
        return;
    }

    size_t parentLength = StrLength(context.Path);
    if (!AppendPathComponent(context.Path, Name)) {
        State = ChangeDone;
        return;
    }
    size_t length = StrLength(context.Path);
    if (State == ChangeMissing) {
        if (!CreateDirectoryA(context.Path, nullptr)) {
            ReportFileError(context, IDS_CHANGE_CREATING, true, context.Path);
            State = ChangeDone;
        } else {
            ReportFileStep(context, IDS_CHANGE_CREATED, true, context.Path);
            ApplyChildrenAt(Children, context, length);
        }
    } else if (State == ChangeExtra) {
        ApplyChildrenAt(Children, context, length);
        if (RemoveDirectoryA(context.Path)) {
            ReportFileStep(context, IDS_CHANGE_DELETED, true, context.Path);
        } else {
            // A child that could not go has been reported already.
            if (!Children.AnyDone())
                ReportFileError(context, IDS_CHANGE_DELETING, true, context.Path);
        }
        State = StateFromChildren();
    } else if (State == ChangeChanged) {
        ApplyChildrenAt(Children, context, length);
        if (Children.AllDone())
            State = ChangeDone;
    }
    context.Path[parentLength] = 0;
}

// The record's full path into fullPath (MaxPath bytes); false when it would be too long.
static bool FullPathOf(const char* directory, const char* name, char* fullPath)
{
    StrCopyMax(fullPath, directory, MaxPath - 1);
    return AppendPathComponent(fullPath, name);
}

// The backup copy's path and find data, when the index has one and it is a file.
static const char* FindBackup(BackupIndex* backups, const char* fullPath, WIN32_FIND_DATAA* data)
{
    const char* backup = backups != nullptr ? backups->Lookup(fullPath) : nullptr;
    return FindFileData(backup, data) ? backup : nullptr;
}

static bool SameFile(const WIN32_FIND_DATAA& file, const WIN32_FIND_DATAA& other)
{
    return file.nFileSizeLow == other.nFileSizeLow && file.nFileSizeHigh == other.nFileSizeHigh
           && CompareFileTime(&file.ftLastWriteTime, &other.ftLastWriteTime) == 0;
}

void FileRecord::Update(ChangeUpdateContext* context)
{
    char fullPath[MaxPath];
    if (!FullPathOf(context->Path, Name, fullPath)) {
        State = ChangeDone;
        return;
    }
    WIN32_FIND_DATAA current;
    bool exists = FindFileData(fullPath, &current);
    if (State == ChangeMissing) {
        State = exists ? ChangeExtra : ChangeDone;
        return;
    }
    WIN32_FIND_DATAA backup;
    if (FindBackup(context->Backups, fullPath, &backup) == nullptr) {
        State = ChangeDone;
    } else if (!exists) {
        State = ChangeMissing;
    } else if (SameFile(current, backup)) {
        State = ChangeDone;
    } else {
        ReplaceBy(new ChangedFileRecord(Name, ChangeChanged, current, backup));
    }
}

void ChangedFileRecord::Update(ChangeUpdateContext* context)
{
    char fullPath[MaxPath];
    if (!FullPathOf(context->Path, Name, fullPath)) {
        State = ChangeDone;
        return;
    }
    WIN32_FIND_DATAA current;
    WIN32_FIND_DATAA backup;
    if (FindBackup(context->Backups, fullPath, &backup) == nullptr) {
        State = ChangeDone;
    } else if (!FindFileData(fullPath, &current)) {
        ReplaceBy(new FileRecord(Name, ChangeMissing));
    } else if (current.nFileSizeHigh == 0 && current.nFileSizeLow == CurrentSize
               && CompareFileTime(&current.ftLastWriteTime, &CurrentTime) == 0) {
        State = ChangeDone;
    } else {
        TakeFindData(current, backup);
    }
}

// Puts the backup over the file through a temporary copy beside it, so that the file is only
// given up once the copy is there.
static void RestoreChangedFile(ChangeContext& context, const char* fullPath, const char* backup,
                               uint8_t* state)
{
    char temporary[MaxPath];
    StrCopyMax(temporary, context.Path, MaxPath - 1);
    if (!AppendPathComponent(temporary, "FILE0000.TMP")) {
        ReportFileError(context, IDS_CHANGE_RESTORING, false, fullPath);
        *state = ChangeDone;
        return;
    }
    *(StrFindLastChar(temporary, '\\') + 1) = 0;
    MakeUniqueName(temporary, "", ".TMP");
    if (!CopyFileA(backup, temporary, FALSE)) {
        ReportFileError(context, IDS_CHANGE_RESTORING, false, fullPath);
        *state = ChangeDone;
        return;
    }
    if (!RemoveFile(fullPath)) {
        DeleteFileA(temporary);
        ReportFileError(context, IDS_CHANGE_DELETING, false, fullPath);
        *state = ChangeDone;
        return;
    }
    if (!MoveFileA(temporary, fullPath)) {
        // The file is gone; the copy stays under its temporary name rather than be lost.
        ReportFileError(context, IDS_CHANGE_RESTORING, false, fullPath);
        *state = ChangeDone;
        return;
    }
    ReportFileStep(context, IDS_CHANGE_RESTORED, false, fullPath);
}

void FileRecord::Apply(ChangeContext& context)
{
    // Nothing is left to do for a record in state 3: it must not remove a file that Update
    // found equal to its backup.
    if (State == ChangeDone)
        return;
    char fullPath[MaxPath];
    if (!FullPathOf(context.Path, Name, fullPath)) {
        State = ChangeDone;
        return;
    }
    if (State == ChangeMissing || State == ChangeChanged) {
        WIN32_FIND_DATAA data;
        const char* backup = FindBackup(context.Backups, fullPath, &data);
        if (backup == nullptr) {
            ReportFileError(context, IDS_CHANGE_RESTORING, false, fullPath);
            State = ChangeDone;
        } else if (State == ChangeChanged) {
            RestoreChangedFile(context, fullPath, backup, &State);
        } else if (CopyFileA(backup, fullPath, FALSE)) {
            ReportFileStep(context, IDS_CHANGE_RESTORED, false, fullPath);
        } else {
            ReportFileError(context, IDS_CHANGE_RESTORING, false, fullPath);
            State = ChangeDone;
        }
        return;
    }
    if (RemoveFile(fullPath)) {
        ReportFileStep(context, IDS_CHANGE_DELETED, false, fullPath);
    } else {
        ReportFileError(context, IDS_CHANGE_DELETING, false, fullPath);
        State = ChangeDone;
    }
}
