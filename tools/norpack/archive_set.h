// An archive opened for looking into it, from its first volume: the volumes' framing checked
// as each one is needed, the directory loaded from the first volume, each entry's stored
// data located across volumes by the engine's own rule (formats/archive/entry_data.h), and
// read and decoded.
// Every position comes from the archive, so every one is checked before it is used: a
// damaged or hostile archive gives a message, never a read outside a volume's data.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "formats/archive/archive_directory.h"
#include "formats/archive/volume_frame.h"

class FileStream;

// ReadVolumeFrame in norpack's words: false with *problem saying what is wrong (a sentence
// without the file's name).
bool CheckVolumeFrame(Stream& stream, VolumeFrame* frame, std::string* problem);

// A stretch of an entry's stored data inside one volume.
struct DataPiece {
    unsigned Volume;
    uint32_t Offset;
    uint32_t Length;
};

// Where decoded file bytes go.
class DataSink {
public:
    virtual bool Write(const uint8_t* data, size_t size, std::string* error) = 0;

protected:
    ~DataSink() = default;
};

// What Check counted: the file entries and their bytes once decoded.
struct ArchiveTotals {
    unsigned Files = 0;
    uint64_t Bytes = 0;
};

class ArchiveSet {
public:
    ArchiveSet() = default;
    ~ArchiveSet();
    ArchiveSet(const ArchiveSet&) = delete;
    ArchiveSet& operator=(const ArchiveSet&) = delete;

    // path: the first volume, or a folder holding SETUP.I01 (or setup.i01). Checks its framing, that it is
    // volume 1 and holds the directory, and loads the directory, which must fill the space
    // between IndexPos and the trailer exactly. False with *error.
    bool Open(const char* path, std::string* error);

    ArchiveDirectory* Directory = nullptr;
    VolumeFrame First = {}; // the first volume's framing
    std::string FirstPath;

    // The file of volume number: its name by the format's rule from the first volume's, or,
    // when no file has that name, the first of the name in lower case and in upper case that
    // exists (volumes copied to a case-sensitive file system); empty when it would not fit.
    std::string VolumePath(unsigned number) const;
    // The framing of volume number, checked the first time it is asked for: the file's own
    // framing, its VolumeNumber, and the set's MultiVolume and LastVolumeNumber.
    bool Frame(unsigned number, VolumeFrame* frame, std::string* error);

    // "entry 3 (target HELP\NORVO.HLP)", for messages.
    std::string Describe(int32_t index);

    // The stretches of the entry's stored data, in order, summing to its Size. Damaged:
    // a volume number outside the set, data before a volume's data area or past its end.
    bool Locate(int32_t index, std::vector<DataPiece>* pieces, std::string* error);

    // Everything verify checks, and extract before it writes anything: every volume's
    // framing; the entries' data following each other in directory order, so that each
    // volume's data area (offset 23 to its IndexPos) belongs to the entries byte for byte and
    // an entry that continues does so at the start of the next volume's data area; sound
    // destination names that do not clash (entry_names.h); every file's header (a time stamp
    // that names a day and time, no attributes but R, H, S and A: what the setup can give a
    // file), blocks and sizes. False with *error naming the first damage.
    bool Check(ArchiveTotals* totals, std::string* error);

    // Reads the stored-file header of a kind-1 entry (refusing one the setup could not place
    // as stored), then its file bytes, decoded, into sink (which may be null to only check
    // them): blocks that decode, to OriginalSize in all; the block list matching the entry's
    // flags and Size.
    bool ReadEntry(int32_t index, StoredFileHeader* header, DataSink* sink, std::string* error);

    // Reads count bytes at position of an entry's stored data.
    bool ReadStored(const std::vector<DataPiece>& pieces, uint64_t position, uint8_t* buffer,
                    uint32_t count, std::string* error);

private:
    std::vector<VolumeFrame> frames_;   // by volume number; FileSize 0 until checked
    FileStream* open_ = nullptr;        // the volume last read from
    unsigned openNumber_ = 0;

    bool SelectVolume(unsigned number, std::string* error);
    // Check's rule for one entry's place: its data begin where the data before it end
    // (volume, end), or at the start of the next volume when that one's area is full; a
    // volume it continues from is full. Moves (volume, end) past its data.
    bool FollowsOn(int32_t index, const std::vector<DataPiece>& pieces, unsigned* volume,
                   uint32_t* end, std::string* error);
};
