// The text and INI model on an existing file, from arbitrary bytes, as the placement of
// in-use files uses it on wininit.ini: AddIniLineToFile reads the file into sections, adds a
// [Rename] line and writes the file back. The section is then there with a line, and the
// written file reads back into a model that writes the same bytes: what the model keeps of
// a file, it keeps whole.

#include <stdlib.h>

#include <string>

#include "formats/inifile/text_file_model.h"
#include "fuzz_support.h"
#include "objects/file_stream.h"
#include "objects/memory_stream.h"
#include "objects/text_reader.h"

namespace {

const char kPath[] = "wininit.ini";
const char kValue[] = "C:\\WINDOWS\\SYSTEM\\NVHOOK.000";

std::string Contents()
{
    FileStream file(kPath, OpenRead | ShareRead);
    int32_t size = file.GetSize();
    std::string bytes(size > 0 ? (size_t)size : 0, '\0');
    if (size > 0)
        file.Read(&bytes[0], (uint32_t)size);
    if (file.Status != StreamOk)
        abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzTarget();
    if (!WriteWholeFile(kPath, std::string((const char*)data, size)))
        abort();
    if (!AddIniLineToFile(kPath, true, "Rename", "NUL", kValue))
        return 0;
    std::string once = Contents();
    TextReader reader(kPath, OpenRead | ShareRead, 512);
    TextFileModel model(200, 100);
    if (ReadTextFileModel(reader, model) != 0)
        abort();
    IniSection* section = FindIniSection(model, "Rename");
    if (section == nullptr || EffectiveLineCount(*section) == 0)
        abort();
    MemoryStream again;
    WriteTextFileModel(again, model);
    if (again.Status != StreamOk || again.Data != once)
        abort();
    return 0;
}
