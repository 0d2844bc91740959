// Locating an entry's stored data across volumes.

#include "entry_data.h"

// Works out how much of an entry lies in one volume: EntryStretchAt gets the end of the area from
// EntryDataEnd and compares the bytes still wanted with the room before it. Nothing is kept
// between calls, so each further volume needs its own indexPos, position and left.
uint32_t EntryDataEnd(ArchiveDirectory& directory, int32_t index, unsigned volume,
                      uint32_t indexPos)
{
    if (index >= 0 && index + 1 < directory.Count) {
        const ArchiveEntry* next = directory.Entry(index + 1);
        if (next != nullptr && next->Disk == volume)
            return next->Offset;
    }
    return indexPos;
}

int EntryStretchAt(ArchiveDirectory& directory, int32_t index, const VolumeInfo& set,
                   unsigned volume, uint32_t indexPos, uint32_t position, uint32_t left,
                   DataStretch* stretch)
{
    stretch->End = EntryDataEnd(directory, index, volume, indexPos);
    stretch->Length = 0;
    stretch->GoesOn = false;
    // Tested before the unsigned subtraction below, which would wrap; a position equal to End
    // passes with no room.
    if (stretch->End < position)
        return StretchPastEnd;
    uint32_t available = stretch->End - position;
    // With End 1000 and position 900, left 100 ends here, while left 250 takes 100 and goes on.
    if (left <= available) {
        stretch->Length = left;
        return StretchOk;
    }
    const ArchiveEntry* entry =
        index >= 0 && index < directory.Count ? directory.Entry(index) : nullptr;
    if (entry == nullptr || !EntryMayGoOn(*entry, set.MultiVolume))
        return StretchMayNotGoOn;
    stretch->Length = available;
    stretch->GoesOn = true;
    return volume >= set.LastVolumeNumber ? StretchPastLastVolume : StretchOk;
}
