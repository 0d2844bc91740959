// The setup engine's own reading of an installation archive, from arbitrary bytes: the real
// InstallArchive opens the first volume and loads the directory (Init), then for every file
// entry does what the extraction does before it writes: FindFile (switching volumes, with
// disk prompts on a removable drive), ReadData of the stored-file header, WriteFileTo into a
// memory stream, with the data crossing into the next volumes where the entry continues.
//
// Input: two control bytes, then the volumes in the container of fuzz_support.h. They are
// written as SETUP.I01 and, by the names the archive itself gives them, the next ones, in a
// folder "A:" (a floppy: the drive stand-in calls it removable, so every switch prompts) or
// "C:" (a fixed disk), as control bit 0 says. The prompts are answered from the control
// bits (OK or Retry, else Cancel; Cancel from the seventh on, so no loop is endless), and
// Cancel in the progress window comes after as many chunks as the second control byte says
// (0: never).
//
// A directory that loads cleanly must also store back to bytes that load into the same
// entries.

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "archive_hooks.h"
#include "fuzz_support.h"
#include "objects/file_stream.h"
#include "objects/memory_stream.h"

namespace {

// The entries' stored bytes, one after another.
std::string StoredEntries(ArchiveDirectory& directory)
{
    MemoryStream out;
    for (int32_t i = 0; i < directory.Count; i++)
        if (!directory.Entry(i)->Store(out))
            abort(); // every entry that loaded has a name its length byte can hold
    return out.Data;
}

void CheckStoresBack(ArchiveDirectory& directory)
{
    for (int32_t i = 0; i < directory.Count; i++)
        if (directory.Entry(i) == nullptr)
            return; // a record that did not load
    MemoryStream stored;
    directory.Store(stored);
    MemoryStream again(stored.Data);
    ArchiveDirectory reloaded(again);
    if (stored.Status != StreamOk || again.Status != StreamOk
        || again.Position != stored.Data.size() || reloaded.Count != directory.Count
        || StoredEntries(reloaded) != StoredEntries(directory))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (size < 2)
        return 0;
    uint8_t answers = data[0], cancelAfter = data[1];
    std::vector<std::string> volumes = SplitVolumes(data + 2, size - 2);
    const char* folder = (answers & 1) != 0 ? "A:" : "C:";
    RemoveTree(folder);
    if (!MakeFolder(folder))
        abort();
    std::string first = std::string(folder) + "/SETUP.I01";
    if (!WriteWholeFile(first, volumes[0]))
        abort();

    {
        FuzzedArchive archive(answers, cancelAfter);
        if (archive.Init(first.c_str())) {
            if (archive.Stream->Status == StreamOk)
                CheckStoresBack(*archive.Directory);
            for (size_t i = 1; i < volumes.size() && i < 255; i++) {
                char path[MaxPath];
                if (archive.VolumeName((unsigned)i + 1, path) && strcmp(path, first.c_str()) != 0)
                    WriteWholeFile(path, volumes[i]);
            }
            archive.Title();
            archive.TotalSize();
            for (int32_t i = 0; i < archive.Directory->Count; i++) {
                ArchiveEntry* entry = archive.Directory->Entry(i);
                if (entry != nullptr && entry->Kind == EntryKindFile && entry->Name != nullptr)
                    ReadLikeExtract(archive, entry->Name, nullptr);
            }
        }
    }
    RemoveTree(folder);
    return 0;
}
