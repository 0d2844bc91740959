// The installation archive reader: volumes, disk prompts, reading across volumes, decoding,
// and where each file entry goes.

#include "install_archive.h"

#include <string.h>

#include "formats/archive/entry_data.h"
#include "formats/archive/volume_frame.h"
#include "formats/codec/block_codec.h"
#include "objects/file_stream.h"
#include "resources/resource_ids.h"
#include "support/memory.h"
#include "support/strings.h"
#include "system/setup_state.h"

namespace {

// Volumes are read-only for us and others may read them too.
const uint16_t VolumeOpenMode = OpenRead | ShareRead;

// The message for a volume whose frame is damaged in its header (the user may put in another
// disk and retry).
UINT HeaderDamageMessage(int frameResult)
{
    return frameResult == FrameWrongVersion ? IDS_WRONG_FILE_VERSION : IDS_INVALID_INSTALL_FILE;
}

// A damaged directory refuses the disk: installing from the part that loaded would report
// success for files that were never copied. The directory is whole when every record loaded,
// it ends where the trailer begins, the first entry's data begin where this volume's data
// area does, the entries' volumes never go down, and neighbours that begin in the same volume
// follow each other (the reader takes the next entry's Offset as the end of an entry's data
// there).
bool DirectoryIsWhole(FileStream& volume, ArchiveDirectory& directory, uint8_t volumeNumber)
{
    if (volume.Status != StreamOk || volume.GetPos() != volume.GetSize() - VolumeTrailerSize)
        return false;
    if (directory.Count > 0
        && (directory.Entry(0)->Disk != volumeNumber
            || directory.Entry(0)->Offset != VolumeHeaderSize))
        return false;
    for (int32_t i = 1; i < directory.Count; i++) {
        const ArchiveEntry* previous = directory.Entry(i - 1);
        const ArchiveEntry* entry = directory.Entry(i);
        if (entry->Disk < previous->Disk)
            return false;
        if (entry->Disk == previous->Disk
            && entry->Offset != (uint64_t)previous->Offset + previous->Size)
            return false;
    }
    return true;
}

// "A:" for a drive path; for "\\SERVER\SHARE\..." everything before the backslash after the
// share name (the whole path when there is none).
char* SourceRootOf(const char* path)
{
    char root[MaxPath];
    if (path[0] == '\\' && path[1] == '\\') {
        const char* server = StrFindChar(path + 2, '\\');
        const char* end = server != nullptr ? StrFindChar(server + 1, '\\') : nullptr;
        CopyCount(root, path, end != nullptr ? (size_t)(end - path) : StrLength(path), sizeof root);
    } else {
        CopyCount(root, path, 2, sizeof root);
    }
    return StrDuplicate(root);
}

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

} // namespace

InstallArchive::~InstallArchive()
{
    StrRelease(TargetDir);
    TargetDir = nullptr;
    ::Free(Directory);
    Directory = nullptr;
    CloseVolume();
    StrRelease(SourceRoot);
    SourceRoot = nullptr;
}

bool InstallArchive::IsReady()
{
    return true;
}

bool InstallArchive::OpenVolume(const char* name, uint16_t mode)
{
    Stream = new FileStream(name, mode);
    return Stream->Status == StreamOk;
}

void InstallArchive::Progress(int32_t)
{
}

int InstallArchive::Message(UINT, const MessageArg*, UINT flags)
{
    // The reader's own messages offer OK, OK and Cancel, Retry and Cancel, or Yes and No.
    switch (flags & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

int InstallArchive::MessageWithFile(UINT id, const char*, UINT flags)
{
    return InstallArchive::Message(id, nullptr, flags);
}

void InstallArchive::Idle()
{
}

bool InstallArchive::Cancelled()
{
    return false;
}

bool InstallArchive::BeginDecoding(DecodingContext** context)
{
    DecodingContext* made = new DecodingContext;
    made->Output = (uint8_t*)HeapAllocate(ArchiveBufferSize);
    *context = made;
    return true;
}

bool InstallArchive::EndDecoding(DecodingContext* context)
{
    if (context != nullptr) {
        HeapRelease(context->Output);
        delete context;
    }
    return true;
}

int InstallArchive::DecodeInto(DecodingContext* context, const uint8_t* block,
                               const uint8_t** output, uint32_t blockSize)
{
    *output = context->Output;
    return DecodeBlock(block, blockSize, context->Output);
}

void InstallArchive::Notify(const char*)
{
}

FileStream* InstallArchive::CreateDestination(const char* path)
{
    return new FileStream(path, CreateReadWrite | ShareNone);
}

FileStream* InstallArchive::OpenSource(const char* path)
{
    return new FileStream(path, OpenRead | ShareRead);
}

const char* InstallArchive::DefaultTitle()
{
    return "";
}

bool InstallArchive::Init(const char* path)
{
    SourceRoot = SourceRootOf(path);
    CopyCount(BaseName, path, StrLength(path), sizeof BaseName);
    char* dot = StrFindLastChar(BaseName, '.');
    char* slash = StrFindLastChar(BaseName, '\\');
    if (dot != nullptr && dot > slash && StrLength(dot) <= MaxExtension) {
        StrCopy(Extension, dot);
        *dot = 0;
    }

    VolumeFrame frame;
    bool opened = OpenVolume(path, VolumeOpenMode) && ReadVolumeFrame(*Stream, &frame) == FrameOk
        && frame.Info.LastVolume != 0 && Stream->Seek((int32_t)frame.IndexPos);
    if (opened) {
        IndexPos = (int32_t)frame.IndexPos;
        MultiVolume = frame.Info.MultiVolume;
        LastVolume = frame.Info.LastVolume;
        CurrentVolume = frame.Info.VolumeNumber;
        LastVolumeNumber = frame.Info.LastVolumeNumber;
        Directory = new ArchiveDirectory(*Stream);
        if (DirectoryIsWhole(*Stream, *Directory, CurrentVolume))
            return true;
        ::Free(Directory);
        Directory = nullptr;
    }
    CloseVolume();
    StrRelease(SourceRoot);
    SourceRoot = nullptr;
    return false;
}

void InstallArchive::SetTargetDir(const char* path)
{
    StrRelease(TargetDir);
    TargetDir = StrDuplicate(path);
}

uint32_t InstallArchive::TotalSize()
{
    uint32_t total = 0;
    for (int32_t i = 0; i < Directory->Count; i++) {
        ArchiveEntry* entry = Directory->Entry(i);
        if (entry != nullptr && entry->Kind == EntryKindFile)
            total += entry->Size;
    }
    return total;
}

const char* InstallArchive::Title()
{
    for (int32_t i = 0; i < Directory->Count; i++) {
        ArchiveEntry* entry = Directory->Entry(i);
        if (entry != nullptr && entry->Kind == EntryKindTitle)
            return entry->Name != nullptr ? entry->Name : "";
    }
    return DefaultTitle();
}

ArchiveEntry* InstallArchive::FindFile(const char* name, uint16_t kind)
{
    ArchiveEntry* entry = Directory->Find(name, kind);
    if (entry == nullptr)
        return nullptr;
    // A damaged directory must not send the user looking for a disk the set does not have.
    if (entry->Disk == 0 || entry->Disk > LastVolumeNumber)
        return nullptr;
    // No open volume: an earlier switch failed or the volume was closed; open it again.
    if ((entry->Disk != CurrentVolume || Stream == nullptr) && !SwitchVolume(entry->Disk))
        return nullptr;
    if (!Stream->Seek((int32_t)entry->Offset))
        return nullptr;
    return entry;
}

bool InstallArchive::VolumeName(unsigned number, char* path)
{
    char first[MaxPath];
    CopyCount(first, BaseName, StrLength(BaseName), sizeof first);
    StrAppendMax(first, Extension, sizeof first - 1);
    VolumeInfo info = {MultiVolume, 0, 0, LastVolumeNumber};
    return VolumeFileName(first, info, number, path);
}

bool InstallArchive::SwitchVolume(unsigned number)
{
    CloseVolume();
    char root[MaxPath];
    CopyCount(root, SourceRoot, StrLength(SourceRoot), sizeof root - 1);
    AddBackslash(root); // GetDriveType wants the root directory, not the bare drive
    bool removable = GetDriveTypeA(root) == DRIVE_REMOVABLE;

    char name[MaxPath];
    if (!VolumeName(number, name))
        return false;
    for (;;) {
        if (removable) {
            MessageArg arguments[] = {(MessageArg)number, (MessageArg)SourceRoot};
            if (Message(IDS_INSERT_DISK, arguments, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
                return false;
            Idle();
        }

        if (!OpenVolume(name, VolumeOpenMode)) {
            int32_t error = Stream->ErrorInfo;
            CloseVolume();
            int answer;
            if (error == ERROR_PATH_NOT_FOUND) {
                MessageArg arguments[] = {(MessageArg)SourceRoot};
                answer = Message(IDS_DRIVE_NOT_READY, arguments, MB_RETRYCANCEL | MB_ICONHAND);
            } else {
                answer = MessageWithFile(IDS_FILE_NOT_FOUND, name, MB_RETRYCANCEL | MB_ICONHAND);
            }
            if (answer == IDRETRY)
                continue;
            return false;
        }

        // Another disk may be put in for a header that is not this volume's; a damaged
        // trailer or position ends the switch.
        VolumeFrame frame;
        int framed = ReadVolumeFrame(*Stream, &frame);
        UINT problem = 0;
        if (IsFrameHeaderDamage(framed))
            problem = HeaderDamageMessage(framed);
        else if (frame.Info.VolumeNumber != number)
            problem = IDS_WRONG_DISK_NUMBER;
        if (problem != 0) {
            CloseVolume();
            if (Message(problem, nullptr, MB_RETRYCANCEL | MB_ICONHAND) == IDRETRY)
                continue;
            return false;
        }

        CurrentVolume = (uint8_t)number;
        LastVolume = frame.Info.LastVolume;
        if (framed != FrameOk) {
            CloseVolume();
            Message(IDS_INSTALL_FILE_CORRUPTED, nullptr, MB_OK | MB_ICONHAND);
            return false;
        }
        IndexPos = (int32_t)frame.IndexPos;
        return true;
    }
}

int64_t InstallArchive::DataEnd(ArchiveEntry* entry)
{
    return EntryDataEnd(*Directory, Directory->IndexOf(entry), CurrentVolume, (uint32_t)IndexPos);
}

bool InstallArchive::ReadPiece(void* buffer, uint32_t count)
{
    bool read = Stream->Read(buffer, count);
    Progress((int32_t)count);
    if (Cancelled()) {
        CloseVolume();
        return false;
    }
    return read;
}

ArchiveEntry* InstallArchive::ReadData(ArchiveEntry* entry, void* buffer, uint32_t count)
{
    memset(buffer, 0, count);
    uint8_t* next = (uint8_t*)buffer;
    int32_t index = Directory->IndexOf(entry);
    VolumeInfo set = {MultiVolume, 0, 0, LastVolumeNumber};
    for (;;) {
        if (Stream == nullptr)
            return nullptr;
        int32_t position = Stream->GetPos();
        if (Stream->Status != StreamOk || position < 0)
            return nullptr;
        // Never past the entry's data: beyond them lie the next entry's or the directory, and
        // an entry that wants them has a damaged Offset or Size. Data that begin past the end
        // of their area, or run on past the last volume, come from a damaged directory.
        DataStretch stretch;
        int found = EntryStretchAt(*Directory, index, set, CurrentVolume, (uint32_t)IndexPos,
                                   (uint32_t)position, count, &stretch);
        if (found == StretchPastEnd || found == StretchMayNotGoOn)
            return nullptr;
        if (!stretch.GoesOn)
            return ReadPiece(next, stretch.Length) ? entry : nullptr;

        if (stretch.Length > 0 && !ReadPiece(next, stretch.Length))
            return nullptr;
        DataPlace place = ContinuationAfter(CurrentVolume);
        if (found == StretchPastLastVolume || !SwitchVolume(place.Volume)
            || !Stream->Seek((int32_t)place.Offset))
            return nullptr;
        next += stretch.Length;
        count -= stretch.Length;
    }
}

ArchiveEntry* InstallArchive::ExtractTo(ArchiveEntry* entry, ::Stream& destination,
                                        uint32_t count)
{
    bool compressed = entry->IsCompressed();
    if (compressed && entry->Blocks == nullptr)
        return nullptr;
    uint8_t* input = (uint8_t*)HeapAllocate(ArchiveBufferSize);
    DecodingContext* context = nullptr;
    if (compressed)
        BeginDecoding(&context);

    ArchiveEntry* result = entry;
    int32_t block = 0;
    while (count > 0) {
        uint32_t chunk;
        if (compressed) {
            // A block list that does not fill count exactly, or a block larger than the
            // buffer, is damage: stop before reading anything into the wrong place.
            chunk = block < entry->Blocks->Count ? entry->Blocks->BlockSize(block++) : 0;
            if (chunk == 0 || chunk > MaxBlockSize || chunk > count) {
                result = nullptr;
                break;
            }
        } else {
            chunk = count < (uint32_t)ArchiveChunkSize ? count : (uint32_t)ArchiveChunkSize;
        }
        count -= chunk;
        if (ReadData(entry, input, chunk) == nullptr) {
            result = nullptr;
            break;
        }
        if (compressed) {
            const uint8_t* output = nullptr;
            int produced = DecodeInto(context, input, &output, chunk);
            if (produced < 0) {
                result = nullptr;
                break;
            }
            destination.Write(output, (uint32_t)produced);
        } else {
            destination.Write(input, chunk);
        }
        if (destination.Status != StreamOk) {
            result = nullptr;
            break;
        }
    }

    // The data end exactly where the entry's data area does (the next entry's data, or the
    // end of the volume's): ending anywhere else, the entry's Offset or Size was damaged and
    // the bytes written are not the file's.
    if (result != nullptr && (Stream == nullptr || Stream->GetPos() != DataEnd(entry)))
        result = nullptr;

    if (compressed)
        EndDecoding(context);
    HeapRelease(input);
    return result;
}

void InstallArchive::CloseVolume()
{
    ::Free(Stream);
    Stream = nullptr;
}

ArchiveEntry* InstallArchive::OpenFile(const char* name, char* path, StoredFileHeader* header)
{
    ArchiveEntry* entry = FindFile(name, EntryKindFile);
    if (entry == nullptr || entry->Size < StoredFileHeaderSize)
        return nullptr;
    if (ResolveDestination(*this, entry, path) == nullptr)
        return nullptr;
    Notify(path);

    uint8_t headerBytes[StoredFileHeaderSize];
    if (ReadData(entry, headerBytes, sizeof headerBytes) == nullptr)
        return nullptr;
    ReadStoredFileHeader(headerBytes, header);
    return entry;
}

ArchiveEntry* InstallArchive::WriteFileTo(ArchiveEntry* entry, ::Stream& destination)
{
    return ExtractTo(entry, destination, entry->StoredFileBytes());
}

void InstallArchive::PassOver(ArchiveEntry* entry)
{
    Progress((int32_t)entry->StoredFileBytes());
}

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
