// The fuzz targets' shared set-up and helpers (fuzz_support.h).

#include "fuzz_support.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "changes/change_records.h"
#include "snapshot/file_table.h"
#include "snapshot/registry_copy.h"
#include "support/runtime.h"

// Prepares the process for a fuzz target and gives it file helpers. StartFuzzTarget registers the
// stream types and moves into a new scratch folder, so targets can use relative paths; RemoveTree
// clears that folder at exit.
const char VolumeSeparator[] = "\n@@VOLUME@@\n";

namespace {

[[noreturn]] void AbortOnRunTimeError(int, void*)
{
    abort();
}

std::string g_scratch;

void RemoveScratch()
{
    // Leaves the folder first, so the current directory is not inside the tree being removed.
    if (chdir("/") == 0 && !g_scratch.empty())
        RemoveTree(g_scratch);
}

} // namespace

const std::string& StartFuzzTarget()
{
    if (!g_scratch.empty())
        return g_scratch;
    SetRunTimeErrorHook(AbortOnRunTimeError);
    RegisterFileTableTypes();
    // The snapshot's types as the engine registers them (RegisterSnapshotTypes).
    RegisterChangeRecordTypes();
    RegisterRegistryCopyTypes();
    const char* temp = getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && *temp != 0 ? temp : "/tmp")
        + "/norvo-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    if (mkdtemp(&pattern[0]) == nullptr || chdir(pattern.c_str()) != 0) {
        perror("norvo fuzz: scratch folder");
        abort();
    }
    g_scratch = pattern + "/";
    atexit(RemoveScratch);
    return g_scratch;
}

std::vector<std::string> SplitVolumes(const uint8_t* data, size_t size)
{
    std::string all((const char*)data, size);
    std::vector<std::string> volumes;
    size_t separator = strlen(VolumeSeparator);
    size_t start = 0;
    for (;;) {
        size_t at = all.find(VolumeSeparator, start);
        if (at == std::string::npos) {
            // The rest is added even when empty, so there is always a first volume: empty input
            // gives one empty string, and a trailing separator gives an empty last volume.
            volumes.push_back(all.substr(start));
            return volumes;
        }
        volumes.push_back(all.substr(start, at - start));
        start = at + separator;
    }
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700) == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too.
    return fclose(file) == 0 && written;
}

void RemoveTree(const std::string& path)
{
    struct stat status;
    // lstat does not follow a symbolic link, so the link itself is unlinked and its target stays.
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        // Read-only folders are the extracted files' parents only; make them writable first.
        chmod(path.c_str(), 0700);
        if (DIR* dir = opendir(path.c_str())) {
            // Names are collected before anything is deleted, so the folder does not change while
            // it is read.
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(dir);
            for (const std::string& name : names)
                RemoveTree(path + "/" + name);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}
