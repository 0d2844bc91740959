// norpack's reader of a program's version resource (ReadPeVersion), which a build runs on every
// source file of a manifest, from arbitrary bytes: a result of the three it has, a reason
// exactly when the image is damaged, and version numbers only when it found them.

#include <stdlib.h>

#include "pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PeVersion version;
    const char* problem = reinterpret_cast<const char*>(1);
    int result = ReadPeVersion(data, size, &version, &problem);
    if (result != PeVersionFound && result != PeNoVersion && result != PeDamaged)
        abort();
    if ((result == PeDamaged) != (problem != nullptr))
        abort();
    if (result != PeVersionFound && (version.FileVersion != 0 || version.ProductVersion != 0))
        abort();
    return 0;
}
