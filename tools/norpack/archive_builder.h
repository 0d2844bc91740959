// Builds an archive from a manifest: reads each source file (its time stamp, its version
// resource), compresses it in blocks or keeps it as it is, lays the stored files out across
// volumes of the given size and writes SETUP.I01 ... SETUP.IRF. The same inputs give the
// same bytes: nothing but the sources and the options goes into the volumes.
//
// The directory lives in SETUP.I01, after that volume's data, because the engine opens
// SETUP.I01 first and reads the directory there (its LastVolume byte is the one set); the
// other volumes hold data only. A stored file that does not fit in the rest of a volume
// continues at offset 23 of the next one, with EntryMayContinue set.
#pragma once

#include <stdint.h>

#include <string>

#include "formats/codec/block_codec.h"
#include "manifest.h"

struct BuildOptions {
    std::string OutputDir;         // where SETUP.I01 ... go; made when missing
    uint32_t VolumeSize = 0;       // largest volume file; 0: one volume, as large as needed
    EncodeLevel Level = EncodeDefault;
    bool Progress = false;         // draw a progress bar on stderr
};

struct BuildResult {
    unsigned Volumes = 0;
    uint64_t OriginalBytes = 0;    // of the source files
    uint64_t StoredBytes = 0;      // of the stored files, headers included
    unsigned RemovedVolumes = 0;   // volumes of an earlier, larger set removed from the folder
};

enum { MaxVolumes = 99 }; // SETUP.I99: more would not be an 8.3 name

// Each volume is written as NAME.partial and renamed once all are written; a folder or a
// link with a volume's name or its scratch name stops the build before anything is written.
// Then the regular files among SETUP.I02 ... SETUP.I98 and SETUP.IRF that the new set does
// not have (volumes of an earlier, larger build) are removed. False with *error (naming the
// manifest line or the volume) when anything fails: what was written is removed again, and
// up to the renaming the folder's files are as they were.
bool BuildArchive(const Manifest& manifest, const BuildOptions& options, BuildResult* result,
                  std::string* error);
