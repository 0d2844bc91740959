// The archive builder.

#include "archive_builder.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "formats/archive/archive_directory.h"
#include "host_files.h"
#include "message_texts.h"
#include "objects/file_stream.h"
#include "objects/memory_stream.h"
#include "pe_version.h"
#include "progress_bar.h"
#include "support/strings.h"
#include "formats/archive/volume_frame.h"

namespace {

// A manifest is turned into a set of volume files in stages that depend on each other. The sources
// are checked and brought into their stored form in memory, a directory is built over them and
// measured, and its size decides how the data are spread over the volumes. The directory is then
// stored again with the final positions and written behind the first volume's data. Volumes take
// their real names after the last one is written, and leftovers of a larger set go at the end.
const uint32_t kFramingSize = VolumeHeaderSize + VolumeTrailerSize;
// The kit's streams address a volume with 32-bit signed positions.
const uint64_t kLargestVolume = 0x7FFFFFFF;
// Added to a volume's name while it is written.
const char kPartialSuffix[] = ".partial";

// One file of the manifest, ready to be placed: its stored form (file header, then the file
// bytes or the blocks) and its block sizes when compressed.
struct StoredFile {
    // Stays in memory from PrepareFile until VolumeWriter has written it, so a build needs room
    // for the whole set.
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> BlockSizes;
    bool Compressed = false;
    uint32_t OriginalSize = 0;
};

// The longest int gives 18 characters and the terminator, which fits the 24 bytes.
std::string LineText(int line)
{
    char text[24];
    snprintf(text, sizeof text, "line %d: ", line);
    return text;
}

bool ReadSource(const ManifestFile& file, std::vector<uint8_t>* bytes, std::string* error)
{
    FileStream stream(file.Source.c_str(), OpenRead | ShareRead);
    int32_t size = stream.GetSize();
    // Nothing is reported yet: the test below runs after the read, so failures to open, measure or
    // read share one message. A negative size with a good status means a file beyond the signed
    // 32-bit range.
    if (stream.Status == StreamOk && size >= 0) {
        bytes->resize((size_t)size);
        // An empty vector may have no data pointer, so an empty file is not read.
        if (size != 0)
            stream.Read(bytes->data(), (uint32_t)size);
    }
    if (stream.Status != StreamOk || size < 0) {
        *error = LineText(file.Line) + "source " + file.Source + ": "
            + (size < 0 && stream.Status == StreamOk ? std::string("larger than 2 GB")
                                                      : ErrorText(stream.ErrorInfo));
        return false;
    }
    return true;
}

bool PrepareFile(const ManifestFile& file, BlockEncoder& encoder, ProgressBar& progress,
                 StoredFile* stored, std::string* error)
{
    std::vector<uint8_t> data;
    if (!ReadSource(file, &data, error))
        return false;
    // Zeroed, so HasVersion stays 0 for a file in which no version is found.
    StoredFileHeader header = {};
    header.Attributes = file.Attributes;
    if (!FileModificationDosTime(file.Source.c_str(), &header.DosDateTime)) {
        *error = LineText(file.Line) + "source " + file.Source + ": no modification time";
        return false;
    }
    PeVersion version;
    const char* problem = nullptr;
    int found = ReadPeVersion(data.data(), data.size(), &version, &problem);
    // Damage stops the build, while a file without a version is simply stored without one.
    if (found == PeDamaged) {
        *error = LineText(file.Line) + "source " + file.Source + " is a damaged PE file: "
            + problem;
        return false;
    }
    if (found == PeVersionFound) {
        header.HasVersion = 1;
        header.ProductVersion = version.ProductVersion;
        header.FileVersion = version.FileVersion;
    }

    stored->OriginalSize = (uint32_t)data.size();
    // The header's place is taken first; blocks or plain bytes are appended behind it.
    stored->Bytes.resize(StoredFileHeaderSize);
    WriteStoredFileHeader(header, stored->Bytes.data());
    // An empty file has no blocks to make and takes the plain path, so it is stored as a header
    // alone.
    if (!file.Stored && !data.empty()) {
        std::vector<uint8_t> blocks;
        std::vector<uint32_t> sizes;
        uint8_t block[MaxBlockSize];
        // The encoder decides how much input a block takes, so the step comes from consumed. The
        // loop ends only if Encode takes at least one byte per call.
        for (size_t done = 0; done < data.size();) {
            size_t consumed = 0;
            size_t size = encoder.Encode(data.data() + done, data.size() - done, block,
                                         &consumed);
            blocks.insert(blocks.end(), block, block + size);
            sizes.push_back((uint32_t)size);
            done += consumed;
            progress.Advance(consumed, file.Name.c_str());
        }
        // Compressed only when that pays for the block list too.
        if (blocks.size() + 8 + 4 * sizes.size() < data.size()) {
            // A 1000-byte file in one block of 980 counts as 980 + 12 = 992 and is kept
            // compressed; at 990 it would count as 1002 and be stored plain.
            stored->Bytes.insert(stored->Bytes.end(), blocks.begin(), blocks.end());
            // The cast moves the list instead of copying it; sizes is not used afterwards.
            stored->BlockSizes = static_cast<std::vector<uint32_t>&&>(sizes);
            stored->Compressed = true;
            return true;
        }
    } else {
        progress.Advance(data.size(), file.Name.c_str());
    }
    // Also reached when compression did not pay. The blocks are then dropped, and progress has
    // already been counted in the loop.
    stored->Bytes.insert(stored->Bytes.end(), data.begin(), data.end());
    return true;
}

// Allocates the entry and gives it a copy of the name. Size and blocks are set by BuildArchive,
// Disk and Offset by PlaceEntries.
ArchiveEntry* MakeEntry(uint16_t kind, uint16_t flags, const std::string& name)
{
    ArchiveEntry* entry = new ArchiveEntry;
    entry->Kind = kind;
    entry->Flags = flags;
    entry->Name = StrDuplicate(name.c_str());
    return entry;
}

// Where each volume's data area ends, and each entry's Disk, Offset and continuation flag.
struct Layout {
    std::vector<uint32_t> DataEnd; // by volume number - 1: IndexPos
};

// Walks the entries in directory order and assumes their data follow each other without gaps, as
// VolumeWriter writes them. On false, *error is set and the entries may be partly placed.
bool PlaceEntries(ArchiveDirectory& directory, uint32_t directorySize,
                  const BuildOptions& options, Layout* layout, std::string* error)
{
    uint64_t firstRoom = kLargestVolume, otherRoom = kLargestVolume;
    if (options.VolumeSize != 0) {
        // Compared in 64 bits so the sum cannot wrap. An exact match is accepted and leaves the
        // first volume no room for data.
        if ((uint64_t)options.VolumeSize < (uint64_t)kFramingSize + directorySize) {
            *error = "a volume size of " + NumberText(options.VolumeSize)
                + " bytes is too small for the directory (" + NumberText(directorySize)
                + " bytes) and the volume's header and trailer (31 bytes)";
            return false;
        }
        // The directory shares the first volume with the data. A volume size of 1000 and a
        // directory of 200 bytes leave 1000 - 31 - 200 = 769 there and 969 in the others.
        firstRoom = options.VolumeSize - kFramingSize - directorySize;
        otherRoom = options.VolumeSize - kFramingSize;
    } else {
        firstRoom = kLargestVolume - kFramingSize - directorySize;
    }

    unsigned volume = 1;
    uint64_t room = firstRoom, position = VolumeHeaderSize;
    // A volume's data end begins right behind its header, which stays true if no data are placed
    // in it.
    layout->DataEnd.assign(1, VolumeHeaderSize);
    // Adds one DataEnd per volume, so the length of that list is also the number of volumes. At
    // the limit it sets *error and changes nothing else.
    auto nextVolume = [&]() {
        if (volume == MaxVolumes) {
            *error = "the files need more than " + NumberText(MaxVolumes) + " volumes of "
                + NumberText(options.VolumeSize) + " bytes";
            return false;
        }
        volume++;
        room = otherRoom;
        position = VolumeHeaderSize;
        layout->DataEnd.push_back(VolumeHeaderSize);
        return true;
    };
    for (int32_t i = 0; i < directory.Count; i++) {
        ArchiveEntry* entry = directory.Entry(i);
        uint64_t left = entry->Size;
        if (options.VolumeSize == 0 && left > room) {
            *error = "the files do not fit in one volume (at most 2 GB); give a volume size";
            return false;
        }
        // A full volume: the next data begin in the next one, not as an empty piece here.
        if (left != 0 && room == 0 && !nextVolume())
            return false;
        // Recorded after the possible change of volume, so this is where the entry's first byte
        // lies. An entry of size zero takes the current position even in a full volume.
        entry->Disk = (uint8_t)volume;
        entry->Offset = (uint32_t)position;
        // With 769 bytes free and 969 in later volumes, an entry of 2000 bytes is split into 769,
        // 969 and 262. An exact fit does not enter the loop and is not marked as continuing.
        while (left > room) {
            entry->Flags |= EntryMayContinue;
            left -= room;
            // The end is noted before nextVolume, which resets position and room for the new
            // volume.
            layout->DataEnd.back() = (uint32_t)(position + room);
            if (!nextVolume())
                return false;
        }
        room -= left;
        position += left;
        layout->DataEnd.back() = (uint32_t)position;
    }
    if (volume == 1) // a set of one: nothing continues
        for (int32_t i = 0; i < directory.Count; i++)
            directory.Entry(i)->Flags &= (uint16_t)~EntryMayContinue;
    return true;
}

// Writes the concatenated stored files, volume after volume.
class VolumeWriter {
public:
    // Keeps references, so both vectors must outlive the writer and stay unchanged while it is in
    // use.
    VolumeWriter(const std::vector<StoredFile>& files, const std::vector<int32_t>& entryFile)
        : files_(files), entryFile_(entryFile) {}

    // Writes the next `count` bytes of the stored data to the stream.
    void WriteData(Stream& stream, uint64_t count)
    {
        // entry_ and offset_ survive between calls, so a file cut by a volume's end goes on in the
        // next call. If the files run out first, the loop ends with fewer bytes written.
        while (count != 0 && entry_ < entryFile_.size()) {
            int32_t file = entryFile_[entry_];
            const std::vector<uint8_t>* bytes = file >= 0 ? &files_[(size_t)file].Bytes : nullptr;
            size_t size = bytes != nullptr ? bytes->size() : 0;
            // Passes over finished files, and over the title too, whose file number -1 gives it a
            // size of 0.
            if (offset_ == size) {
                entry_++;
                offset_ = 0;
                continue;
            }
            // The smaller of the file's rest and the request: with 40 bytes left and 25 wanted, 25
            // are written. The 32-bit cast below holds because BuildArchive refuses stored files
            // above kLargestVolume.
            size_t take = size - offset_ < count ? size - offset_ : (size_t)count;
            stream.Write(bytes->data() + offset_, (uint32_t)take);
            offset_ += take;
            count -= take;
        }
    }

private:
    const std::vector<StoredFile>& files_;
    const std::vector<int32_t>& entryFile_; // per directory entry: its file, or -1
    size_t entry_ = 0;
    size_t offset_ = 0;
};

// Failures to remove are ignored; the callers have already put the real cause in *error.
void RemoveVolumes(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        RemoveFile(path.c_str());
}

} // namespace

bool BuildArchive(const Manifest& manifest, const BuildOptions& options, BuildResult* result,
                  std::string* error)
{
    *result = BuildResult();
    // Every source must be there before any time goes into compressing.
    uint64_t total = 0;
    for (const ManifestFile& file : manifest.Files) {
        FileStream stream(file.Source.c_str(), OpenRead | ShareRead);
        int32_t size = stream.GetSize();
        if (stream.Status != StreamOk) {
            *error = LineText(file.Line) + "source " + file.Source + ": "
                + ErrorText(stream.ErrorInfo);
            return false;
        }
        total += (uint32_t)size;
    }

    std::vector<StoredFile> files(manifest.Files.size());
    {
        BlockEncoder encoder(options.Level);
        ProgressBar progress(stderr, options.Progress, total);
        for (size_t i = 0; i < files.size(); i++)
            if (!PrepareFile(manifest.Files[i], encoder, progress, &files[i], error))
                return false;
    }

    int32_t count = (int32_t)files.size() + (manifest.HasTitle ? 1 : 0);
    ArchiveDirectory directory(count, 8);
    std::vector<int32_t> entryFile;
    if (manifest.HasTitle) {
        directory.Insert(MakeEntry(EntryKindTitle, 0, manifest.Title));
        entryFile.push_back(-1);
    }
    for (size_t i = 0; i < files.size(); i++) {
        const ManifestFile& file = manifest.Files[i];
        StoredFile& stored = files[i];
        if (stored.Bytes.size() > kLargestVolume) {
            *error = LineText(file.Line) + "source " + file.Source + " is too large";
            return false;
        }
        ArchiveEntry* entry = MakeEntry(EntryKindFile, file.Destination, file.Name);
        entry->Size = (uint32_t)stored.Bytes.size();
        if (stored.Compressed) {
            entry->Flags |= 2; // compressed in blocks
            entry->Blocks = new BlockList((int32_t)stored.BlockSizes.size(), 8);
            entry->Blocks->OriginalSize = stored.OriginalSize;
            for (uint32_t size : stored.BlockSizes)
                entry->Blocks->AddBlock(size);
        }
        directory.Insert(entry);
        entryFile.push_back((int32_t)i);
        result->OriginalBytes += stored.OriginalSize;
        result->StoredBytes += entry->Size;
    }

    // Disk, Offset and the flags have fixed sizes, so the directory can be measured first.
    MemoryStream measured;
    directory.Store(measured);
    uint32_t directorySize = (uint32_t)measured.Data.size();
    Layout layout;
    if (!PlaceEntries(directory, directorySize, options, &layout, error))
        return false;
    MemoryStream directoryBytes;
    directory.Store(directoryBytes);

    VolumeInfo info = {};
    info.LastVolumeNumber = (uint8_t)layout.DataEnd.size();
    info.MultiVolume = info.LastVolumeNumber > 1 ? 1 : 0;
    std::string firstPath = options.OutputDir;
    if (!firstPath.empty() && firstPath.back() != '/' && firstPath.back() != '\\')
        firstPath += PathSeparator;
    firstPath += "SETUP.I01";
    if (!options.OutputDir.empty() && !MakeDirectoryPath(options.OutputDir.c_str(), 1)) {
        *error = "cannot make the folder " + options.OutputDir;
        return false;
    }

    // The volumes' names, and no folder or other non-file in the way of any of them.
    std::vector<std::string> names;
    for (unsigned volume = 1; volume <= info.LastVolumeNumber; volume++) {
        char path[VolumePathSize];
        if (!VolumeFileName(firstPath.c_str(), info, volume, path)
            || strlen(path) + sizeof kPartialSuffix > VolumePathSize) {
            *error = "the output path " + firstPath + " is too long";
            return false;
        }
        // The scratch name gets the same rule: a link there would have the volume written
        // through it, to wherever it points.
        std::string partial = std::string(path) + kPartialSuffix;
        for (const std::string& name : {std::string(path), partial}) {
            if (PathExists(name) && !IsRegularFile(name.c_str())) {
                *error = name + ": is in the way, and not a file norpack replaces";
                return false;
            }
        }
        names.push_back(path);
    }

    // Each volume is written under a name of its own and takes its real name only once all
    // are written: a failed build leaves an earlier set in the folder as it was.
    VolumeWriter data(files, entryFile);
    std::vector<std::string> written;
    for (unsigned volume = 1; volume <= info.LastVolumeNumber; volume++) {
        std::string path = names[volume - 1] + kPartialSuffix;
        bool writtenWell;
        int32_t failure;
        {
            // A scratch file left by an earlier build is made anew, not written into: it
            // may share its data with a file elsewhere.
            RemoveFile(path.c_str());
            FileStream stream(path.c_str(), CreateReadWrite | ShareNone);
            if (stream.Status == StreamOk)
                written.push_back(path);
            uint32_t dataEnd = layout.DataEnd[volume - 1];
            uint8_t placeholder[VolumeHeaderSize] = {};
            stream.Write(placeholder, sizeof placeholder);
            data.WriteData(stream, dataEnd - VolumeHeaderSize);
            VolumeInfo volumeInfo = info;
            volumeInfo.VolumeNumber = (uint8_t)volume;
            volumeInfo.LastVolume = volume == 1 ? 1 : 0; // the directory's volume
            uint32_t trailerPos = dataEnd;
            if (volume == 1) {
                stream.Write(directoryBytes.Data.data(), (uint32_t)directoryBytes.Data.size());
                trailerPos += (uint32_t)directoryBytes.Data.size();
            }
            writtenWell = WriteVolumeFrame(stream, volumeInfo, dataEnd, trailerPos);
            failure = stream.ErrorInfo;
        }
        if (!writtenWell) {
            *error = path + ": cannot write (" + ErrorText(failure) + ")";
            RemoveVolumes(written);
            return false;
        }
    }
    for (size_t i = 0; i < names.size(); i++) {
        if (!RenameFile(written[i].c_str(), names[i].c_str())) {
            *error = written[i] + ": cannot be renamed to " + names[i];
            if (i != 0)
                *error += "; the folder holds a mix of the earlier set and this one";
            RemoveVolumes(std::vector<std::string>(written.begin() + (long)i, written.end()));
            return false;
        }
    }

    // A later reader of the folder must not take volumes of an earlier, larger set for part
    // of this one: of norpack's own volume names (SETUP.I02 to SETUP.I98, SETUP.IRF), the
    // regular files this set has not written go.
    VolumeInfo largest = {1, 0, 0, (uint8_t)MaxVolumes};
    for (unsigned volume = 2; volume <= MaxVolumes; volume++) {
        char path[VolumePathSize];
        if (VolumeFileName(firstPath.c_str(), largest, volume, path)
            && std::find(names.begin(), names.end(), path) == names.end()
            && IsRegularFile(path) && RemoveFile(path))
            result->RemovedVolumes++;
    }
    result->Volumes = info.LastVolumeNumber;
    return true;
}
