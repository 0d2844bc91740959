// norpack list, verify and extract on an archive from arbitrary bytes (the volumes in the
// container of fuzz_support.h, written under the names the first volume's header gives
// them), and dump of its first volume. verify and extract agree: extract succeeds exactly on
// the archives verify calls sound, and what it refuses leaves no folder behind. And norpack
// agrees with the setup: from an archive verify calls sound, the engine's reader reads every
// file, and the same bytes as extract wrote.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive_hooks.h"
#include "commands.h"
#include "entry_names.h"
#include "formats/archive/archive_format.h"
#include "fuzz_support.h"

namespace {

std::string Contents(const std::string& path)
{
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t read; (read = fread(buffer, 1, sizeof buffer, file)) != 0;)
            bytes.append(buffer, read);
        fclose(file);
    }
    return bytes;
}

// Every file entry as the engine reads it, against what extract wrote.
void CompareWithTheEngine()
{
    FuzzedArchive archive(0, 0);
    if (!archive.Init("set/SETUP.I01"))
        abort();
    for (int32_t i = 0; i < archive.Directory->Count; i++) {
        ArchiveEntry* entry = archive.Directory->Entry(i);
        if (entry == nullptr || entry->Kind != EntryKindFile)
            continue;
        std::string bytes;
        if (!ReadLikeExtract(archive, entry->Name, &bytes)
            || bytes != Contents("out/" + ExtractionPath(entry->Name, entry->Destination())))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    std::vector<std::string> volumes = SplitVolumes(data, size);
    RemoveTree("set");
    RemoveTree("out");
    if (!MakeFolder("set") || !WriteWholeFile("set/SETUP.I01", volumes[0]))
        abort();
    VolumeInfo info = {1, 1, 1, (uint8_t)volumes.size()};
    if (volumes[0].size() >= VolumeInfoOffset + VolumeInfoSize)
        ReadVolumeInfo((const uint8_t*)volumes[0].data() + VolumeInfoOffset, &info);
    for (size_t i = 1; i < volumes.size() && i < 255; i++) {
        char path[VolumePathSize];
        if (VolumeFileName("set/SETUP.I01", info, (unsigned)i + 1, path)
            && std::string(path) != "set/SETUP.I01")
            WriteWholeFile(path, volumes[i]);
    }

    char set[] = "set", first[] = "set/SETUP.I01", out[] = "out";
    char* archive[] = {set};
    char* volume[] = {first};
    char* extract[] = {set, out};
    RunList(1, archive);
    RunDump(1, volume);
    int verified = RunVerify(1, archive);
    int extracted = RunExtract(2, extract);
    struct stat status;
    if (verified != extracted || (extracted != ExitDone && lstat("out", &status) == 0))
        abort();
    if (extracted == ExitDone)
        CompareWithTheEngine();
    RemoveTree("set");
    RemoveTree("out");
    return 0;
}
