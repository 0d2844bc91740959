// Reading an archive for list, verify and extract.

#include "archive_set.h"

#include <stdio.h>
#include <string.h>

#include "dos_time.h"
#include "entry_names.h"
#include "formats/archive/entry_data.h"
#include "formats/codec/block_codec.h"
#include "host_files.h"
#include "message_texts.h"
#include "objects/file_stream.h"
#include "objects/memory_stream.h"

namespace {

// Stored chunks go through in pieces of this size, as the engine reads them.
const uint32_t kStoredChunk = 65520;

// What the setup gives an extracted file must be a time stamp and attributes a file can
// have: read-only, hidden, system and archive, as a manifest's letters give them. A
// directory or volume-label bit, or a date that names no day, would not be placed as stored.
bool HeaderCanBePlaced(const StoredFileHeader& header, std::string* problem)
{
    // The allowed bits add up to 0x27, so 0x21 passes, while 0x30 leaves 0x10 after the mask and
    // is refused. A single foreign bit is enough to refuse the header.
    const uint16_t kFileAttributes = 0x01 | 0x02 | 0x04 | 0x20;
    char text[160];
    if ((header.Attributes & ~kFileAttributes) != 0) {
        snprintf(text, sizeof text,
                 "has attributes 0x%04X: a file has no attributes but read-only, hidden, "
                 "system and archive (0x0027)", (unsigned)header.Attributes);
        *problem = text;
        return false;
    }
    struct tm local;
    // The converted time itself is not used here; only whether the conversion succeeds matters.
    if (!TmFromDosDateTime(header.DosDateTime, &local)) {
        snprintf(text, sizeof text, "has the time stamp 0x%08lX, which names no date and time",
                 (unsigned long)header.DosDateTime);
        *problem = text;
        return false;
    }
    return true;
}

// The arguments are unsigned long, so the format must use %lu or %lX whatever the width of the
// value passed in. Arguments the format does not mention are ignored, and text past 199 characters
// is cut off.
std::string Text(const char* format, unsigned long a, unsigned long b = 0, unsigned long c = 0)
{
    char text[200];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

// Turns the result code of ReadVolumeFrame into words. The text starts with a verb, because Open
// and Frame put the volume's path in front of it. On success the problem string is left as it was.
bool CheckVolumeFrame(Stream& stream, VolumeFrame* frame, std::string* problem)
{
    int result = ReadVolumeFrame(stream, frame);
    // Used only by the last two messages. The subtraction is unsigned and would wrap for a file
    // shorter than the trailer, so no other case may rely on it.
    uint32_t trailerAt = frame->FileSize - VolumeTrailerSize;
    switch (result) {
    case FrameOk:
        return true;
    case FrameUnreadable:
        *problem = "cannot be read (" + ErrorText(stream.ErrorInfo) + ")";
        break;
    case FrameTooShort:
        *problem = Text("is too short for an archive volume (%lu bytes)", frame->FileSize);
        break;
    case FrameNotAVolume:
        *problem = "is not an archive volume (no \"Gnom\" header)";
        break;
    case FrameWrongVersion:
        *problem = Text("has format version 0x%04lX, not 0x0200", frame->Version);
        break;
    case FrameNoTrailer:
        *problem = "has no \"EndR\" trailer at its end";
        break;
    case FrameSizeMismatch:
        *problem = Text("has a trailer that gives its size as %lu bytes, but it has %lu",
                        frame->TotalSize, frame->FileSize);
        break;
    case FrameTrailerMisplaced:
        *problem = Text("has a header that puts the trailer at %lu, but it is at %lu",
                        frame->TrailerPos, trailerAt);
        break;
    // Takes the results not named above. IndexPos is where the data area stops, so it has to lie
    // between the end of the volume header and the start of the trailer.
    default:
        *problem = Text("has IndexPos %lu outside its data area (%lu to %lu)", frame->IndexPos,
                        VolumeHeaderSize, trailerAt);
        break;
    }
    return false;
}

// Both objects are created with new by this class: open_ in SelectVolume, Directory in Open.
ArchiveSet::~ArchiveSet()
{
    delete open_;
    delete Directory;
}

// Takes either a folder or the path of the first volume. It must succeed before any other method
// is called, since they all work from First, frames_ and Directory. A failure can come after some
// of these are filled, so their being set does not mean that the set is usable.
bool ArchiveSet::Open(const char* path, std::string* error)
{
    FirstPath = path;
    if (IsDirectory(path)) {
        if (!FirstPath.empty() && FirstPath.back() != '/' && FirstPath.back() != '\\')
            FirstPath += PathSeparator;
        FirstPath = PathInExistingCase(FirstPath + "SETUP.I01");
    }
    FileStream stream(FirstPath.c_str(), OpenRead | ShareRead);
    if (stream.Status != StreamOk) {
        *error = FirstPath + ": cannot open (" + ErrorText(stream.ErrorInfo) + ")";
        return false;
    }
    std::string problem;
    if (!CheckVolumeFrame(stream, &First, &problem)) {
        *error = FirstPath + ": " + problem;
        return false;
    }
    // The count must be at least 1 because frames_ is sized from it below: with a count of 0 it
    // would have one slot, and frames_[1] would lie outside it.
    if (First.Info.VolumeNumber != 1 || First.Info.LastVolumeNumber < 1) {
        *error = FirstPath + ": is volume " + NumberText(First.Info.VolumeNumber) + " of "
            + NumberText(First.Info.LastVolumeNumber) + ", not the first volume of a set";
        return false;
    }
    // LastVolume marks the volume that carries the directory, not the one with the highest number;
    // BuildArchive sets it in volume 1 only.
    if (First.Info.LastVolume == 0) {
        *error = FirstPath + ": holds no directory (its LastVolume byte is 0)";
        return false;
    }
    // Volume numbers index the vector directly, so slot 0 stays unused and a set of 3 gets 4
    // slots. A slot whose FileSize is 0 has not been read yet; Frame fills it on first use.
    frames_.assign((size_t)First.Info.LastVolumeNumber + 1, VolumeFrame());
    frames_[1] = First;

    // The directory alone, so that no record can run on into the trailer unnoticed.
    MemoryStream directoryBytes(std::string(First.TrailerPos - First.IndexPos, '\0'));
    stream.Seek((int32_t)First.IndexPos);
    if (!directoryBytes.Data.empty())
        stream.Read(&directoryBytes.Data[0], (uint32_t)directoryBytes.Data.size());
    if (stream.Status != StreamOk) {
        *error = FirstPath + ": cannot read the directory";
        return false;
    }
    // The constructor reports through the stream it reads from: Status tells of records that run
    // past the end, and Position shows how far the records went. Both are checked, so the
    // directory must fill its area exactly. If the area has 200 bytes and the records end at 180,
    // the 20 left over are an error.
    Directory = new ArchiveDirectory(directoryBytes);
    if (directoryBytes.Status != StreamOk) {
        *error = FirstPath + ": the directory at " + NumberText(First.IndexPos)
            + " is damaged (its records do not fit before the trailer)";
        return false;
    }
    if (directoryBytes.Position != directoryBytes.Data.size()) {
        *error = FirstPath + ": the directory ends "
            + NumberText(directoryBytes.Data.size() - directoryBytes.Position)
            + " bytes before the trailer";
        return false;
    }
    return true;
}

// Builds the name from FirstPath and the set's info, so Open must have filled both. The result is
// empty when VolumeFileName cannot give a name.
std::string ArchiveSet::VolumePath(unsigned number) const
{
    char path[VolumePathSize];
    if (!VolumeFileName(FirstPath.c_str(), First.Info, number, path))
        return std::string();
    return PathInExistingCase(path);
}

// Hands out the checked frame of a volume, reading the file only the first time. Only a frame that
// passed every test is kept, so a volume that failed is opened and tested again on the next call.
bool ArchiveSet::Frame(unsigned number, VolumeFrame* frame, std::string* error)
{
    // The number can come straight from an entry's Disk field, so it may be 0 or lie beyond the
    // set. This test has to precede the indexing below.
    if (number < 1 || number >= frames_.size()) {
        *error = "volume " + NumberText(number) + " is not in the set of "
            + NumberText(frames_.size() - 1);
        return false;
    }
    if (frames_[number].FileSize == 0) {
        std::string path = VolumePath(number);
        FileStream stream(path.c_str(), OpenRead | ShareRead);
        if (stream.Status != StreamOk) {
            *error = path + ": cannot open volume " + NumberText(number) + " ("
                + ErrorText(stream.ErrorInfo) + ")";
            return false;
        }
        VolumeFrame checked;
        std::string problem;
        if (!CheckVolumeFrame(stream, &checked, &problem)) {
            *error = path + ": " + problem;
            return false;
        }
        // A volume file under another volume's name can have a perfectly valid frame; only its own
        // number gives it away.
        if (checked.Info.VolumeNumber != number) {
            *error = path + ": says it is volume " + NumberText(checked.Info.VolumeNumber)
                + ", not " + NumberText(number);
            return false;
        }
        // The flags are compared as true or false, so two different nonzero values still agree.
        if (checked.Info.LastVolumeNumber != First.Info.LastVolumeNumber
            || (checked.Info.MultiVolume != 0) != (First.Info.MultiVolume != 0)) {
            *error = path + ": belongs to another set (its volume count or multi-volume "
                            "flag differs from the first volume's)";
            return false;
        }
        frames_[number] = checked;
    }
    *frame = frames_[number];
    return true;
}

// Names an entry for messages. Entries are counted from 1 there, so index 0 reads as "entry 1".
std::string ArchiveSet::Describe(int32_t index)
{
    ArchiveEntry* entry = Directory->Entry(index);
    std::string text = "entry " + NumberText((uint32_t)index + 1) + " (";
    if (entry->Kind == EntryKindFile)
        text += std::string(DestinationWord(entry->Destination())) + " ";
    else
        text += "kind " + NumberText(entry->Kind) + " ";
    return text + PrintableText(entry->Name) + ")";
}

// Translates an entry's Disk, Offset and Size into the stretches of volume data that hold it, in
// reading order. ReadStored later treats these pieces as one continuous run of bytes. On failure
// the list may be partly filled and must not be used.
bool ArchiveSet::Locate(int32_t index, std::vector<DataPiece>* pieces, std::string* error)
{
    pieces->clear();
    ArchiveEntry* entry = Directory->Entry(index);
    unsigned volume = entry->Disk;
    VolumeFrame frame;
    std::string problem;
    if (!Frame(volume, &frame, &problem)) {
        *error = Describe(index) + ": its data cannot be reached: " + problem;
        return false;
    }
    // An Offset equal to IndexPos is allowed, because an entry without data can sit at the very
    // end of the area. PlaceEntries makes such a case when the directory takes all of volume 1:
    // the title lies at offset 23 and IndexPos is 23 too.
    if (entry->Offset < VolumeHeaderSize || entry->Offset > frame.IndexPos) {
        *error = Describe(index) + ": its data begin at " + NumberText(entry->Offset)
            + ", outside the data area of volume " + NumberText(volume) + " (23 to "
            + NumberText(frame.IndexPos) + ")";
        return false;
    }
    // An entry that may not continue has to lie whole in its own volume. It yields exactly one
    // piece, even when its Size is 0.
    if (!EntryMayGoOn(*entry, First.Info.MultiVolume)) {
        // Compared by subtraction because Offset + Size could overflow 32 bits. The test above
        // makes sure that IndexPos is not below Offset. With Offset 900 and IndexPos 1000, a Size
        // of 100 fits and 101 does not.
        if (entry->Size > frame.IndexPos - entry->Offset) {
            *error = Describe(index) + ": its " + NumberText(entry->Size) + " bytes at "
                + NumberText(entry->Offset) + " run past the data area of volume "
                + NumberText(volume) + ", which ends at " + NumberText(frame.IndexPos);
            return false;
        }
        pieces->push_back({volume, entry->Offset, entry->Size});
        return true;
    }

    // Each turn takes what one volume holds. With Size 5000 at offset 4000 and a stretch that runs
    // to an IndexPos of 6000, the first piece has 2000 bytes and the remaining 3000 are looked for
    // from offset 23 of the next volume.
    uint32_t position = entry->Offset, left = entry->Size;
    for (;;) {
        if (!Frame(volume, &frame, &problem)) {
            *error = Describe(index) + ": its data cannot be reached: " + problem;
            return false;
        }
        DataStretch stretch;
        int found = EntryStretchAt(*Directory, index, First.Info, volume, frame.IndexPos,
                                   position, left, &stretch);
        if (found == StretchPastEnd) {
            *error = Describe(index) + ": the next entry begins at " + NumberText(stretch.End)
                + " in volume " + NumberText(volume) + ", before this one's data at "
                + NumberText(position);
            return false;
        }
        // A stretch is empty when the entry starts right at the end of a volume's data. It gets no
        // piece, so the first piece may lie in a later volume than the entry's Disk, and the list
        // may even be empty.
        if (stretch.Length != 0)
            pieces->push_back({volume, position, stretch.Length});
        left -= stretch.Length;
        if (!stretch.GoesOn)
            return true;
        // This stretch has already been taken off, so the message counts only the bytes that
        // cannot be reached.
        if (found == StretchPastLastVolume) {
            *error = Describe(index) + ": " + NumberText(left)
                + " bytes of its data lie past the last volume";
            return false;
        }
        DataPlace place = ContinuationAfter(volume);
        volume = place.Volume;
        position = place.Offset;
    }
}

// Checks that an entry starts where the data before it ended, with neither overlap nor gap. volume
// and end are a cursor that goes in as the previous end and comes out as the end of this entry;
// after a failure its value means nothing. pieces must be what Locate gave for the same index.
bool ArchiveSet::FollowsOn(int32_t index, const std::vector<DataPiece>& pieces,
                           unsigned* volume, uint32_t* end, std::string* error)
{
    ArchiveEntry* entry = Directory->Entry(index);
    VolumeFrame frame;
    if (!Frame(*volume, &frame, error))
        return false;
    bool full = *end == frame.IndexPos;
    DataPlace continuation = ContinuationAfter(*volume);
    // There are two valid starts: right at the cursor, or at the beginning of the next volume when
    // this one is full. If volume 1 ends at 6000 and the cursor is there, both volume 1 offset
    // 6000 and volume 2 offset 23 follow on.
    bool follows = (entry->Disk == *volume && entry->Offset == *end)
        || (full && entry->Disk == continuation.Volume && entry->Offset == continuation.Offset);
    if (!follows) {
        std::string where = "volume " + NumberText(entry->Disk) + ", offset "
            + NumberText(entry->Offset);
        std::string previous = "volume " + NumberText(*volume) + ", offset " + NumberText(*end);
        // A start before the cursor means that two entries share bytes; one after it means that
        // bytes were skipped. Volumes are compared first, since offsets say nothing across
        // volumes.
        if (entry->Disk < *volume || (entry->Disk == *volume && entry->Offset < *end))
            *error = Describe(index) + ": its data at " + where
                + " lie before the end of the previous entry's data (" + previous + ")";
        else
            *error = Describe(index) + ": its data begin at " + where
                + ", but the data before them end at " + previous
                + ": the bytes between belong to no entry";
        return false;
    }
    *volume = entry->Disk;
    *end = entry->Offset;
    // Without pieces the cursor stays at the entry's own start, which is right for an entry that
    // has no data.
    for (const DataPiece& piece : pieces) {
        // Before the cursor moves to another volume, the current one must be used up to its
        // IndexPos. This also covers an entry whose first piece is not in its Disk volume.
        if (piece.Volume != *volume) {
            // Locate continues only into the next volume, at its offset 23.
            if (!Frame(*volume, &frame, error))
                return false;
            if (*end != frame.IndexPos) {
                *error = Describe(index) + ": its data continue in volume "
                    + NumberText(piece.Volume) + " from offset " + NumberText(*end)
                    + " of volume " + NumberText(*volume) + ", whose data area ends at "
                    + NumberText(frame.IndexPos);
                return false;
            }
        }
        *volume = piece.Volume;
        *end = piece.Offset + piece.Length;
    }
    return true;
}

// Verifies the whole set and stops at the first problem: the volumes' frames, then each entry in
// directory order, then what lies behind the last entry. The totals are complete only when it
// returns true.
bool ArchiveSet::Check(ArchiveTotals* totals, std::string* error)
{
    *totals = ArchiveTotals();
    unsigned volumes = First.Info.LastVolumeNumber;
    // Volume 1 was checked by Open. Going through the others first reports a missing or foreign
    // volume before any time is spent on decoding, even if no entry refers to it.
    for (unsigned number = 2; number <= volumes; number++) {
        VolumeFrame frame;
        if (!Frame(number, &frame, error))
            return false;
    }

    // Where the data of the entries so far end.
    unsigned volume = 1;
    uint32_t end = VolumeHeaderSize;
    DestinationNames names;
    for (int32_t i = 0; i < Directory->Count; i++) {
        ArchiveEntry* entry = Directory->Entry(i);
        std::vector<DataPiece> pieces;
        // The order matters: FollowsOn works on the pieces Locate has just filled in.
        if (!Locate(i, &pieces, error) || !FollowsOn(i, pieces, &volume, &end, error))
            return false;
        // Entries of other kinds, such as the title, have no file name or contents to check, but
        // they still take part in the placement check above.
        if (entry->Kind != EntryKindFile)
            continue;
        const char* problem = EntryNameProblem(entry->Name, entry->Destination());
        if (problem != nullptr) {
            *error = Describe(i) + ": the name " + problem;
            return false;
        }
        // The index goes in as the tag, so a clash can name the earlier entry as well as this one.
        NameClash clash = names.Add(entry->Name, entry->Destination(), i);
        if (clash.Kind == SameFile) {
            *error = Describe(i) + ": the same destination as " + Describe(clash.Tag)
                + "; the setup would install only the first";
            return false;
        }
        if (clash.Kind == FileAndFolder) {
            *error = Describe(i) + ": it and " + Describe(clash.Tag)
                + " need one name as both a file and a folder";
            return false;
        }
        StoredFileHeader header;
        // With no sink the file is still read and decoded in full, and every size is compared; the
        // output is just dropped.
        if (!ReadEntry(i, &header, nullptr, error))
            return false;
        totals->Files++;
        totals->Bytes += entry->ExtractedSize();
    }

    VolumeFrame frame;
    if (!Frame(volume, &frame, error))
        return false;
    // FollowsOn finds gaps only in front of an entry, so unused bytes behind the last one show up
    // only here. With an empty directory the cursor is still at volume 1, offset 23, and IndexPos
    // must be 23 as well.
    if (end != frame.IndexPos) {
        *error = VolumePath(volume) + ": bytes " + NumberText(end) + " to "
            + NumberText(frame.IndexPos) + " of its data area belong to no entry";
        return false;
    }
    // The cursor must have reached the last volume. In a set of 3 whose data end in volume 2,
    // volume 3 is reported.
    if (volume != volumes) {
        *error = VolumePath(volume + 1) + ": no entry's data reach volume "
            + NumberText(volume + 1) + " of " + NumberText(volumes);
        return false;
    }
    return true;
}

// Keeps one volume open at a time, so reading an entry chunk by chunk does not reopen the file for
// each chunk. openNumber_ has a meaning only while open_ is not null.
bool ArchiveSet::SelectVolume(unsigned number, std::string* error)
{
    if (open_ != nullptr && openNumber_ == number)
        return true;
    delete open_;
    // Must be cleared before Frame, which can fail and return: a stale pointer would be used by
    // the next call and deleted again by the destructor.
    open_ = nullptr;
    VolumeFrame frame;
    if (!Frame(number, &frame, error))
        return false;
    std::string path = VolumePath(number);
    open_ = new FileStream(path.c_str(), OpenRead | ShareRead);
    openNumber_ = number;
    if (open_->Status != StreamOk) {
        *error = path + ": cannot open (" + ErrorText(open_->ErrorInfo) + ")";
        // A stream that failed to open must not stay in open_, or the next call for this volume
        // would take it as ready.
        delete open_;
        open_ = nullptr;
        return false;
    }
    return true;
}

// Copies count bytes from the entry's stored form, where position 0 is the first byte of its file
// header, whatever volumes they lie in. With pieces of 2000 and 3000 bytes, 23 bytes from position
// 1990 are 10 from the end of the first piece and 13 from the start of the second. PlaceEntries
// may split even a file header this way.
bool ArchiveSet::ReadStored(const std::vector<DataPiece>& pieces, uint64_t position,
                            uint8_t* buffer, uint32_t count, std::string* error)
{
    for (const DataPiece& piece : pieces) {
        if (count == 0)
            break;
        // Skips pieces that end at or before the wanted position, which passes over empty pieces
        // too. From here on, position counts from the start of the piece being looked at.
        if (position >= piece.Length) {
            position -= piece.Length;
            continue;
        }
        uint32_t take = piece.Length - (uint32_t)position;
        if (take > count)
            take = count;
        if (!SelectVolume(piece.Volume, error))
            return false;
        open_->Seek((int32_t)(piece.Offset + position));
        open_->Read(buffer, take);
        if (open_->Status != StreamOk) {
            *error = VolumePath(piece.Volume) + ": read failed (" + ErrorText(open_->ErrorInfo)
                + ")";
            // The failed stream is dropped, so that a later read opens the volume afresh.
            delete open_;
            open_ = nullptr;
            return false;
        }
        buffer += take;
        count -= take;
        position = 0;
    }
    // The pieces ran out before the request was met; the buffer then holds only part of the bytes.
    if (count != 0) {
        *error = "read past the end of the entry's data";
        return false;
    }
    return true;
}

// Reads one file entry to its end, checking it on the way, and passes its contents without the
// file header to the sink, if there is one. The header is filled in before the first write. An
// error can turn up after some data have been written, so on false the caller must treat what the
// sink received as incomplete.
bool ArchiveSet::ReadEntry(int32_t index, StoredFileHeader* header, DataSink* sink,
                           std::string* error)
{
    ArchiveEntry* entry = Directory->Entry(index);
    std::vector<DataPiece> pieces;
    if (!Locate(index, &pieces, error))
        return false;
    if (entry->Size < StoredFileHeaderSize) {
        *error = Describe(index) + ": its Size " + NumberText(entry->Size)
            + " is too small for the 23-byte file header";
        return false;
    }
    uint8_t headerBytes[StoredFileHeaderSize];
    std::string problem;
    if (!ReadStored(pieces, 0, headerBytes, sizeof headerBytes, &problem)) {
        *error = Describe(index) + ": " + problem;
        return false;
    }
    ReadStoredFileHeader(headerBytes, header);
    if (!HeaderCanBePlaced(*header, &problem)) {
        *error = Describe(index) + ": its file header " + problem;
        return false;
    }

    uint32_t stored = entry->StoredFileBytes();
    uint64_t position = StoredFileHeaderSize;
    // One buffer serves both kinds of entry, so it takes the larger of a stored chunk and the
    // largest compressed block.
    std::vector<uint8_t> chunk((size_t)MaxBlockSize > kStoredChunk ? (size_t)MaxBlockSize
                                                                  : kStoredChunk);
    if (!entry->IsCompressed()) {
        // The compressed flag and the block list must agree in both directions; the opposite
        // mismatch is caught below.
        if (entry->Blocks != nullptr) {
            *error = Describe(index) + ": it has a block list but its flags say it is stored";
            return false;
        }
        // A file of 100000 bytes goes through as 65520 and then 34480. An empty file skips the
        // loop, and the sink gets no write at all.
        while (stored != 0) {
            uint32_t take = stored < kStoredChunk ? stored : kStoredChunk;
            if (!ReadStored(pieces, position, chunk.data(), take, &problem)) {
                *error = Describe(index) + ": " + problem;
                return false;
            }
            if (sink != nullptr && !sink->Write(chunk.data(), take, error))
                return false;
            position += take;
            stored -= take;
        }
        return true;
    }

    BlockList* blocks = entry->Blocks;
    if (blocks == nullptr) {
        *error = Describe(index) + ": its flags say it is compressed, but it has no block list";
        return false;
    }
    // All sizes are checked before anything is decoded. The sum has 64 bits so that a list of
    // 32-bit sizes cannot wrap round to the expected value.
    uint64_t blockTotal = 0;
    for (int32_t i = 0; i < blocks->Count; i++) {
        uint32_t size = blocks->BlockSize(i);
        // The upper limit also protects the buffer, since each block is read whole into chunk.
        if (size == 0 || size > MaxBlockSize) {
            *error = Describe(index) + ": block " + NumberText((uint32_t)i + 1) + " has size "
                + NumberText(size) + " (1 to 65535)";
            return false;
        }
        blockTotal += size;
    }
    if (blockTotal != stored) {
        *error = Describe(index) + ": its blocks hold " + NumberText(blockTotal)
            + " bytes, but its Size leaves " + NumberText(stored) + " after the file header";
        return false;
    }
    // DecodeBlock is not told how large its output buffer is, so the buffer must hold the most
    // that one block can produce.
    std::vector<uint8_t> decoded(MaxBlockOutput);
    uint64_t produced = 0;
    for (int32_t i = 0; i < blocks->Count; i++) {
        uint32_t size = blocks->BlockSize(i);
        if (!ReadStored(pieces, position, chunk.data(), size, &problem)) {
            *error = Describe(index) + ": " + problem;
            return false;
        }
        position += size;
        int result = DecodeBlock(chunk.data(), size, decoded.data());
        if (result < 0) {
            *error = Describe(index) + ": block " + NumberText((uint32_t)i + 1) + " of "
                + NumberText((uint32_t)blocks->Count) + " is damaged and does not decode";
            return false;
        }
        produced += (uint32_t)result;
        // Tested before the write, so the sink never gets more than OriginalSize bytes, even from
        // a block that decodes without error.
        if (produced > blocks->OriginalSize) {
            *error = Describe(index) + ": its blocks decode to more than its OriginalSize of "
                + NumberText(blocks->OriginalSize) + " bytes";
            return false;
        }
        if (sink != nullptr && !sink->Write(decoded.data(), (size_t)result, error))
            return false;
    }
    // Too little output can be known only after the last block.
    if (produced != blocks->OriginalSize) {
        *error = Describe(index) + ": its blocks decode to " + NumberText(produced)
            + " bytes, but its OriginalSize is " + NumberText(blocks->OriginalSize);
        return false;
    }
    return true;
}
