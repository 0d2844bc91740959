// Where an entry's stored data lie across the volumes of a set, by the one rule the engine
// reads them with and the inspector checks them by. In a volume the entries' data follow each
// other in directory order from offset VolumeHeaderSize; an entry's data area there ends
// where the next entry's data begin when that entry begins in the same volume, otherwise at
// the volume's IndexPos. An entry that may continue (EntryMayContinue, in a multi-volume set)
// and does not fit goes on at offset VolumeHeaderSize of the volume with the next number.
#pragma once

#include <stdint.h>

#include "archive_directory.h"

// The end of the data area in volume `volume` of the entry at index, indexPos being that
// volume's IndexPos.
uint32_t EntryDataEnd(ArchiveDirectory& directory, int32_t index, unsigned volume,
                      uint32_t indexPos);

// True when the entry's data may go on in the next volume of the set.
inline bool EntryMayGoOn(const ArchiveEntry& entry, uint8_t multiVolume)
{
    return multiVolume != 0 && (entry.Flags & EntryMayContinue) != 0;
}

// A place in the set: a volume and an offset in it.
struct DataPlace {
    unsigned Volume;
    uint32_t Offset;
};

// Where data that go on past volume `volume` continue.
inline DataPlace ContinuationAfter(unsigned volume)
{
    return {volume + 1, VolumeHeaderSize};
}

// The stretch of an entry's data that lies in one volume from a position on.
struct DataStretch {
    uint32_t End;    // the end of the entry's data area in this volume
    uint32_t Length; // the bytes to take here: what is left, or what fits before End
    bool GoesOn;     // the rest lie beyond End, at ContinuationAfter(volume)
};

enum DataStretchResult {
    StretchOk = 0,
    StretchPastEnd = -1,      // the position lies past End: nothing of the entry is here
    StretchMayNotGoOn = -2,   // more is wanted than fits, and the entry may not continue
    StretchPastLastVolume = -3, // the rest would lie past the set's last volume (Length is set)
};

// The stretch of the entry at index that starts at position of volume, with left bytes of it
// wanted from there. set: the volume information of the first volume (MultiVolume and
// LastVolumeNumber); indexPos: that of volume `volume`. Returns StretchOk or the damage found
// (DataStretchResult), with stretch filled as far as it was worked out.
int EntryStretchAt(ArchiveDirectory& directory, int32_t index, const VolumeInfo& set,
                   unsigned volume, uint32_t indexPos, uint32_t position, uint32_t left,
                   DataStretch* stretch);
