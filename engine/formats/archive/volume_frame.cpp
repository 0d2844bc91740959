// Writing and checking the volume framing, with the resource file's own header and trailer
// records so that the two framings cannot drift apart.

#include "volume_frame.h"

#include <stdio.h>
#include <string.h>

#include "message_texts.h"
#include "objects/resource_format.h"
#include "objects/stream.h"

static_assert(VolumeInfoOffset == offsetof(ResourceHeader, Unused),
              "the volume information fills the resource header's free bytes");
static_assert(VolumeHeaderSize == sizeof(ResourceHeader), "a volume starts with the header");
static_assert(VolumeTrailerSize == sizeof(ResourceTrailer), "and ends with the trailer");

bool WriteVolumeFrame(Stream& stream, const VolumeInfo& info, uint32_t indexPos,
                      uint32_t trailerPos)
{
    ResourceTrailer trailer;
    memcpy(trailer.Magic, ResourceTrailerMagic, sizeof(trailer.Magic));
    trailer.TotalSize = trailerPos + sizeof(trailer);
    stream.Seek((int32_t)trailerPos);
    stream.Write(&trailer, sizeof(trailer));

    ResourceHeader header = {};
    memcpy(header.Magic, ResourceMagic, sizeof(header.Magic));
    header.Version = ResourceVersion;
    header.Kind = ResourceKind;
    WriteVolumeInfo(info, header.Unused);
    header.TrailerPos = trailerPos;
    header.IndexPos = indexPos;
    stream.Seek(0);
    stream.Write(&header, sizeof(header));
    stream.Seek((int32_t)(trailerPos + sizeof(trailer)));
    return stream.Status == StreamOk;
}

static std::string Text(const char* format, unsigned long a, unsigned long b = 0,
                        unsigned long c = 0)
{
    char text[200];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool ReadVolumeFrame(Stream& stream, VolumeFrame* frame, std::string* problem)
{
    memset(frame, 0, sizeof *frame);
    int32_t size = stream.GetSize();
    if (stream.Status != StreamOk) {
        *problem = "cannot be read (" + ErrorText(stream.ErrorInfo) + ")";
        return false;
    }
    frame->FileSize = (uint32_t)size;
    if (frame->FileSize < VolumeHeaderSize + VolumeTrailerSize) {
        *problem = Text("is too short for an archive volume (%lu bytes)", frame->FileSize);
        return false;
    }

    ResourceHeader header;
    ResourceTrailer trailer;
    stream.Seek(0);
    stream.Read(&header, sizeof header);
    stream.Seek(size - (int32_t)sizeof trailer);
    stream.Read(&trailer, sizeof trailer);
    if (stream.Status != StreamOk) {
        *problem = "cannot be read (" + ErrorText(stream.ErrorInfo) + ")";
        return false;
    }
    if (memcmp(header.Magic, ResourceMagic, sizeof header.Magic) != 0) {
        *problem = "is not an archive volume (no \"Gnom\" header)";
        return false;
    }
    if (header.Version != VolumeFormatVersion) {
        *problem = Text("has format version 0x%04lX, not 0x0200", header.Version);
        return false;
    }
    ReadVolumeInfo(header.Unused, &frame->Info);
    frame->TrailerPos = header.TrailerPos;
    frame->IndexPos = header.IndexPos;

    uint32_t trailerAt = frame->FileSize - VolumeTrailerSize;
    if (memcmp(trailer.Magic, ResourceTrailerMagic, sizeof trailer.Magic) != 0) {
        *problem = "has no \"EndR\" trailer at its end";
        return false;
    }
    if (trailer.TotalSize != frame->FileSize) {
        *problem = Text("has a trailer that gives its size as %lu bytes, but it has %lu",
                        trailer.TotalSize, frame->FileSize);
        return false;
    }
    if (frame->TrailerPos != trailerAt) {
        *problem = Text("has a header that puts the trailer at %lu, but it is at %lu",
                        frame->TrailerPos, trailerAt);
        return false;
    }
    if (frame->IndexPos < VolumeHeaderSize || frame->IndexPos > trailerAt) {
        *problem = Text("has IndexPos %lu outside its data area (%lu to %lu)", frame->IndexPos,
                        VolumeHeaderSize, trailerAt);
        return false;
    }
    return true;
}
