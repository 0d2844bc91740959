// norpack's manifest parser, from arbitrary text. What it accepts holds only sound
// destination names that do not clash, each at most 255 characters, and a title as short;
// every mistake names its line.

#include <stdlib.h>

#include <string>

#include "entry_names.h"
#include "fuzz_support.h"
#include "manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    Manifest manifest;
    std::string error;
    if (!ParseManifest(std::string((const char*)data, size), "base/", &manifest, &error)) {
        if (error.compare(0, 5, "line ") != 0)
            abort(); // every mistake names its line
        return 0;
    }
    if (manifest.Title.size() > 255)
        abort();
    DestinationNames names;
    for (const ManifestFile& file : manifest.Files) {
        if (file.Name.size() > 255
            || EntryNameProblem(file.Name.c_str(), file.Destination) != nullptr
            || names.Add(file.Name.c_str(), file.Destination, file.Line).Kind != NoClash)
            abort();
    }
    return 0;
}
