// The installation archive reader: volumes, disk prompts, reading across volumes, decoding.

#include "install_archive.h"

#include <string.h>

#include "formats/codec/block_codec.h"
#include "objects/file_stream.h"
#include "objects/resource_format.h"
#include "resources/resource_ids.h"
#include "support/memory.h"
#include "support/strings.h"
#include "ui/messagebox.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

namespace {

// Volumes are read-only for us and others may read them too.
const uint16_t VolumeOpenMode = OpenRead | ShareRead;

// Smallest volume the reader looks at: a header and at least the start of a trailer.
const int32_t MinVolumeSize = 24;

enum HeaderCheck { HeaderOk = 0, HeaderNotAVolume = IDS_INVALID_INSTALL_FILE,
                   HeaderWrongVersion = IDS_WRONG_FILE_VERSION };

// Reads the 23-byte header of the open volume; info and indexPos are set when it is one.
int CheckHeader(FileStream& volume, VolumeInfo* info, int32_t* indexPos)
{
    ResourceHeader header;
    if (volume.GetSize() < MinVolumeSize || !volume.Seek(0) || !volume.Read(&header, sizeof header)
        || memcmp(header.Magic, ResourceMagic, sizeof header.Magic) != 0)
        return HeaderNotAVolume;
    if (header.Version != VolumeFormatVersion)
        return HeaderWrongVersion;
    ReadVolumeInfo((const uint8_t*)&header + VolumeInfoOffset, info);
    *indexPos = (int32_t)header.IndexPos;
    return HeaderOk;
}

// The last 8 bytes are "EndR" and the volume's exact size.
bool TrailerMatches(FileStream& volume)
{
    int32_t size = volume.GetSize();
    ResourceTrailer trailer;
    return size >= MinVolumeSize && volume.Seek(size - VolumeTrailerSize)
        && volume.Read(&trailer, sizeof trailer)
        && memcmp(trailer.Magic, ResourceTrailerMagic, sizeof trailer.Magic) == 0
        && (int32_t)trailer.TotalSize == size;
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

void InstallArchive::Progress(int32_t bytes)
{
    // Paced: a repaint and a pump for every block would cost as much as decoding it.
    if (PaceProgress(bytes))
        Idle();
}

int InstallArchive::Message(UINT id, const MessageArg* arguments, UINT flags)
{
    return ShowMessage(TextId(id), arguments, flags, nullptr);
}

int InstallArchive::MessageWithFile(UINT id, const char* fileName, UINT flags)
{
    return ShowPathMessage(TextId(id), fileName, nullptr, nullptr, flags);
}

void InstallArchive::Idle()
{
    PumpMessages(ProgressWindow, false);
}

bool InstallArchive::Cancelled()
{
    return CancelRequested;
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

void InstallArchive::Notify(const char* path)
{
    PaceProgressText(path);
}

FileStream* InstallArchive::CreateDestination(const char* path)
{
    return new FileStream(path, CreateReadWrite | ShareNone);
}

FileStream* InstallArchive::OpenSource(const char* path)
{
    return new FileStream(path, OpenRead | ShareRead);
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

    VolumeInfo info = {};
    bool opened = OpenVolume(path, VolumeOpenMode)
        && CheckHeader(*Stream, &info, &IndexPos) == HeaderOk && info.LastVolume != 0
        && TrailerMatches(*Stream) && Stream->Seek(IndexPos);
    if (opened) {
        MultiVolume = info.MultiVolume;
        LastVolume = info.LastVolume;
        CurrentVolume = info.VolumeNumber;
        LastVolumeNumber = info.LastVolumeNumber;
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
    return DefaultProductName();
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
            MessageBeep(MB_ICONEXCLAMATION);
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

        VolumeInfo info = {};
        int32_t indexPos = 0;
        UINT problem = (UINT)CheckHeader(*Stream, &info, &indexPos);
        if (problem == HeaderOk && info.VolumeNumber != number)
            problem = IDS_WRONG_DISK_NUMBER;
        if (problem != HeaderOk) {
            CloseVolume();
            if (Message(problem, nullptr, MB_RETRYCANCEL | MB_ICONHAND) == IDRETRY)
                continue;
            return false;
        }

        CurrentVolume = (uint8_t)number;
        LastVolume = info.LastVolume;
        if (!TrailerMatches(*Stream)) {
            CloseVolume();
            Message(IDS_INSTALL_FILE_CORRUPTED, nullptr, MB_OK | MB_ICONHAND);
            return false;
        }
        // IndexPos came with the header, so a read error there was already refused above.
        IndexPos = indexPos;
        return true;
    }
}

int64_t InstallArchive::DataEnd(ArchiveEntry* entry)
{
    int32_t index = Directory->IndexOf(entry);
    if (index >= 0 && index + 1 < Directory->Count) {
        ArchiveEntry* next = Directory->Entry(index + 1);
        if (next != nullptr && next->Disk == CurrentVolume)
            return next->Offset;
    }
    return IndexPos;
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
    for (;;) {
        if (Stream == nullptr)
            return nullptr;
        // Never past the entry's data: beyond them lie the next entry's or the directory, and
        // an entry that wants them has a damaged Offset or Size.
        int64_t available = DataEnd(entry) - Stream->GetPos();
        if (available < 0 || Stream->Status != StreamOk)
            return nullptr; // the data begin past the end of their area: a damaged directory
        if (count <= available)
            return ReadPiece(next, count) ? entry : nullptr;
        // Only the entry of a set that may continue goes on in the next volume.
        if (MultiVolume == 0 || (entry->Flags & EntryMayContinue) == 0)
            return nullptr;

        if (available > 0 && !ReadPiece(next, (uint32_t)available))
            return nullptr;
        // Data that run on past the last volume come from a damaged directory.
        if (CurrentVolume >= LastVolumeNumber || !SwitchVolume(CurrentVolume + 1u)
            || !Stream->Seek(VolumeHeaderSize))
            return nullptr;
        next += available;
        count -= (uint32_t)available;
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
