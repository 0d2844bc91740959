// The framing of an archive volume: the resource file's 23-byte header carrying the volume
// information in its free bytes, and its "EndR" trailer (layouts in archive_format.h and
// objects/resource_format.h). One reader and one writer, for the builder, the inspector and
// the engine alike.
#pragma once

#include <stdint.h>

#include "archive_format.h"

class Stream;

struct VolumeFrame {
    VolumeInfo Info;
    uint32_t TrailerPos;
    uint32_t IndexPos;
    uint32_t FileSize;
    uint16_t Version;   // the header's format version
    uint32_t TotalSize; // the size the trailer gives
};

// What ReadVolumeFrame found, in the order it looks. The header's kinds of damage come first
// (up to FrameWrongVersion); from FrameNoTrailer on, the header was read and frame holds its
// fields.
enum VolumeFrameResult {
    FrameOk = 0,
    FrameUnreadable = -1,       // the size, the header or the trailer could not be read
    FrameTooShort = -2,         // fewer bytes than a header and a trailer (FileSize is set)
    FrameNotAVolume = -3,       // no "Gnom" header
    FrameWrongVersion = -4,     // a format version other than VolumeFormatVersion
    FrameNoTrailer = -5,        // no "EndR" at the end
    FrameSizeMismatch = -6,     // the trailer's total size is not the file's
    FrameTrailerMisplaced = -7, // the header's TrailerPos is not where the trailer is
    FrameIndexOutside = -8,     // IndexPos lies outside the data area (23 to the trailer)
};

// True for a result that leaves the header unread or unusable: frame holds none of its volume
// information and positions.
inline bool IsFrameHeaderDamage(int result)
{
    return result < FrameOk && result >= FrameWrongVersion;
}

// Writes the trailer at trailerPos and then the header at offset 0. True when the stream's
// status stays 0.
bool WriteVolumeFrame(Stream& stream, const VolumeInfo& info, uint32_t indexPos,
                      uint32_t trailerPos);

// Reads and checks the framing of a whole volume file: magic, format version, trailer magic,
// the trailer's size against the file's, and the header's positions against both. Returns
// FrameOk or the first damage found (VolumeFrameResult); frame is zeroed first and then
// filled as far as the file was read. The stream is left in error when a read failed.
int ReadVolumeFrame(Stream& stream, VolumeFrame* frame);
