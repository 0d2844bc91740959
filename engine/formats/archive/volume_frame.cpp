// Writing and checking the volume framing, with the resource file's own header and trailer
// records so that the two framings cannot drift apart.

#include "volume_frame.h"

#include <stddef.h>
#include <string.h>

#include "objects/resource_format.h"
#include "objects/stream.h"

// Frames a volume by writing or reading whole header and trailer records, the volume information
// travelling in the header's Unused bytes. WriteVolumeFrame needs both final positions beforehand;
// ReadVolumeFrame reads both records first and then tests them in an order where later tests rely
// on earlier ones. The asserts stop compilation when the records and the constants of
// archive_format.h disagree.
static_assert(VolumeInfoOffset == offsetof(ResourceHeader, Unused),
              "the volume information fills the resource header's free bytes");
static_assert(VolumeHeaderSize == sizeof(ResourceHeader), "a volume starts with the header");
static_assert(VolumeTrailerSize == sizeof(ResourceTrailer), "and ends with the trailer");

bool WriteVolumeFrame(Stream& stream, const VolumeInfo& info, uint32_t indexPos,
                      uint32_t trailerPos)
{
    ResourceTrailer trailer;
    memcpy(trailer.Magic, ResourceTrailerMagic, sizeof(trailer.Magic));
    // The total counts the trailer itself: trailerPos 1000 gives 1008.
    trailer.TotalSize = trailerPos + sizeof(trailer);
    stream.Seek((int32_t)trailerPos);
    stream.Write(&trailer, sizeof(trailer));

    // Zeroed first, so header bytes not set below are written as zero.
    ResourceHeader header = {};
    memcpy(header.Magic, ResourceMagic, sizeof(header.Magic));
    header.Version = ResourceVersion;
    header.Kind = ResourceKind;
    WriteVolumeInfo(info, header.Unused);
    header.TrailerPos = trailerPos;
    header.IndexPos = indexPos;
    stream.Seek(0);
    stream.Write(&header, sizeof(header));
    // Leaves the stream just past the trailer instead of after the header.
    stream.Seek((int32_t)(trailerPos + sizeof(trailer)));
    return stream.Status == StreamOk;
}

int ReadVolumeFrame(Stream& stream, VolumeFrame* frame)
{
    memset(frame, 0, sizeof *frame);
    int32_t size = stream.GetSize();
    if (stream.Status != StreamOk)
        return FrameUnreadable;
    frame->FileSize = (uint32_t)size;
    // Keeps the seek to size - 8 from going negative and trailerAt from wrapping; 31 bytes is the
    // least that passes.
    if (frame->FileSize < VolumeHeaderSize + VolumeTrailerSize)
        return FrameTooShort;

    ResourceHeader header;
    ResourceTrailer trailer;
    stream.Seek(0);
    stream.Read(&header, sizeof header);
    stream.Seek(size - (int32_t)sizeof trailer);
    stream.Read(&trailer, sizeof trailer);
    if (stream.Status != StreamOk)
        return FrameUnreadable;
    if (memcmp(header.Magic, ResourceMagic, sizeof header.Magic) != 0)
        return FrameNotAVolume;
    // Stored before the version test, so a FrameWrongVersion result still carries the version
    // found.
    frame->Version = header.Version;
    frame->TotalSize = trailer.TotalSize;
    if (header.Version != VolumeFormatVersion)
        return FrameWrongVersion;
    ReadVolumeInfo(header.Unused, &frame->Info);
    frame->TrailerPos = header.TrailerPos;
    frame->IndexPos = header.IndexPos;

    uint32_t trailerAt = frame->FileSize - VolumeTrailerSize;
    if (memcmp(trailer.Magic, ResourceTrailerMagic, sizeof trailer.Magic) != 0)
        return FrameNoTrailer;
    if (frame->TotalSize != frame->FileSize)
        return FrameSizeMismatch;
    if (frame->TrailerPos != trailerAt)
        return FrameTrailerMisplaced;
    // Both bounds are allowed: in a 1008-byte file IndexPos may run from 23, an empty data area,
    // to 1000, where the trailer starts.
    if (frame->IndexPos < VolumeHeaderSize || frame->IndexPos > trailerAt)
        return FrameIndexOutside;
    return FrameOk;
}
