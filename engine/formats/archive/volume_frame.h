// The framing of an archive volume: the resource file's 23-byte header carrying the volume
// information in its free bytes, and its "EndR" trailer (layouts in archive/archive_format.h
// and objects/resource_format.h).
#pragma once

#include <stdint.h>

#include <string>

#include "formats/archive/archive_format.h"

class Stream;

struct VolumeFrame {
    VolumeInfo Info;
    uint32_t TrailerPos;
    uint32_t IndexPos;
    uint32_t FileSize;
};

// Writes the trailer at trailerPos and then the header at offset 0. True when the stream's
// status stays 0.
bool WriteVolumeFrame(Stream& stream, const VolumeInfo& info, uint32_t indexPos,
                      uint32_t trailerPos);

// Reads and checks the framing of a whole volume file: magic, format version, trailer magic,
// the trailer's size against the file's, and the header's positions against both. False
// with *problem saying what is wrong (a sentence without the file's name).
bool ReadVolumeFrame(Stream& stream, VolumeFrame* frame, std::string* problem);
