// The installation archive's on-disk layout: volume information, entry flags and kinds, the
// stored-file header and the volume file names. Portable: no system calls, so the engine and
// the host tools share it. All stored numbers are little-endian.
//
// Volume file (offsets from its start):
//   0   "Gnom"                   resource file header (the persistence kit reads it)
//   4   u16 format version 0x0200
//   6   u8  0x81
//   7   u8  MultiVolume          VolumeInfo, bytes 7 to 10: what makes a resource file a
//   8   u8  LastVolume           volume of the archive
//   9   u8  VolumeNumber
//   10  u8  LastVolumeNumber
//   11  u32 reserved, zero
//   15  u32 TrailerPos
//   19  u32 IndexPos             end of the data area; in the directory volume, the directory
//   23  data area                stored files and parts of stored files, in directory order
//   size - 8   "EndR"
//   size - 4   u32 total size of the volume file
//
// Stored file (Size bytes from the entry's Offset, continued at offset 23 of the following
// volumes when the entry may continue):
//   0   StoredFileHeader (23 bytes)
//   23  the file bytes (Flags & EntryCompressedMask == 0) or the blocks of the entry's block
//       list, each decoding to at most 65535 bytes (block_codec.h)
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    VolumeHeaderSize = 23,     // where the data area starts
    VolumeInfoOffset = 7,
    VolumeInfoSize = 4,
    VolumeTrailerSize = 8,     // "EndR" and the volume's total size
    VolumeFormatVersion = 0x0200
};

struct VolumeInfo {
    uint8_t MultiVolume;       // nonzero when the archive has several volumes
    uint8_t LastVolume;        // nonzero in the volume that holds the directory
    uint8_t VolumeNumber;      // 1 for the first
    uint8_t LastVolumeNumber;
};

// bytes: the VolumeInfoSize bytes at VolumeInfoOffset of a volume.
void ReadVolumeInfo(const uint8_t* bytes, VolumeInfo* info);
void WriteVolumeInfo(const VolumeInfo& info, uint8_t* bytes);

// ArchiveEntry Flags.
enum {
    EntryMayContinue = 1,        // data may go on in the next volumes (multi-volume sets only)
    EntryCompressedMask = 6,     // any bit set: the file bytes are blocks of a BlockList
    EntryDestinationMask = 0x18,
    EntryInTargetDir = 0,        // Name is relative to TargetDir
    EntryInWindowsDir = 8,       // ... to WindowsDir
    EntryInSystemDir = 16,       // ... to SystemDir
    EntryFullPath = 24           // Name is a complete path
};

// ArchiveEntry Kind values this system acts on; other kinds are skipped.
enum {
    EntryKindFile = 1,
    EntryKindTitle = 21          // Name is the product title shown while installing
};

// Stored file header layout:
//   0   u32 DosDateTime   MS-DOS date in the high 16 bits, time in the low 16 bits, local time
//   4   u16 Attributes    Win32 file attributes of the extracted file
//   6   u8  HasVersion    nonzero when the two versions mean something
//   7   u64 ProductVersion  low 32 bits (version resource's LS) first, then MS
//   15  u64 FileVersion     same order
enum { StoredFileHeaderSize = 23 };

struct StoredFileHeader {
    uint32_t DosDateTime;
    uint16_t Attributes;
    uint8_t HasVersion;
    uint64_t ProductVersion;   // MS in the high 32 bits, LS in the low 32 bits
    uint64_t FileVersion;
};

// bytes: StoredFileHeaderSize bytes.
void ReadStoredFileHeader(const uint8_t* bytes, StoredFileHeader* header);
void WriteStoredFileHeader(const StoredFileHeader& header, uint8_t* bytes);

// Volume file names. A path buffer holds VolumePathSize bytes (at most 259 characters).
enum { VolumePathSize = 260 };

// The path of volume `volume` of the set whose first volume is firstVolumePath: the first
// volume's directory and base name with the extension ".IRF" for the last volume of a set of
// several, ".Inn" (two digits at least) for the other volumes of a multi-volume set, and the
// first volume's own extension otherwise. info: the volume information of the first volume.
// False (path left empty) when the result would not fit a path buffer. path is a buffer of
// its own, not firstVolumePath.
bool VolumeFileName(const char* firstVolumePath, const VolumeInfo& info, unsigned volume,
                    char* path);
