// mkart: draws the product's original artwork and writes it in the Windows file formats the
// resource compiler takes. Everything is computed from shapes, so a build always makes the
// same bytes.
//
//   mkart launcher-icon OUT.ico   the launcher's "APPICON": 32x32 and 16x16, 16 colours
//   mkart engine-art DIR          the engine's five icons and five bitmaps; plain 8-bit copies
//                                 of the run-length encoded ones go to DIR/reference for tests
//   mkart test-bitmaps DIR        deep.bmp and long-table.bmp: odd bitmaps for the tests

#include <cstdio>
#include <cstring>
#include <string>

#include "art.h"

namespace {

bool Write(const std::string& path, const Bytes& bytes)
{
    if (WriteBytes(path, bytes))
        return true;
    std::fprintf(stderr, "mkart: cannot write %s\n", path.c_str());
    return false;
}

bool EngineArt(const std::string& dir)
{
    for (const char* name : {"appicon", "question", "exclamation", "information", "stop"}) {
        Bytes icon;
        EngineIcon(name, &icon);
        if (!Write(dir + "/" + name + ".ico", icon))
            return false;
    }
    if (!Write(dir + "/title.bmp", Bitmap1File(530, 100, TitlePicture())))
        return false;
    const struct {
        const char* name;
        IndexedPicture (*draw)();
    } pictures[] = {
        {"side", SidePicture},
        {"background", BackgroundPicture},
        {"slide-copying", CopyingSlide},
        {"slide-snapshot", SnapshotSlide},
    };
    for (const auto& picture : pictures) {
        IndexedPicture drawn = picture.draw();
        if (!Write(dir + "/" + picture.name + ".bmp", Bitmap8File(drawn, true))
            || !Write(dir + "/reference/" + picture.name + ".bmp", Bitmap8File(drawn, false)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "launcher-icon") == 0)
        return Write(argv[2], LauncherIcon()) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "engine-art") == 0)
        return EngineArt(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "test-bitmaps") == 0) {
        std::string dir = argv[2];
        return Write(dir + "/deep.bmp", DeepTestBitmap())
                && Write(dir + "/long-table.bmp", LongTableTestBitmap())
            ? 0 : 1;
    }
    std::fprintf(stderr, "usage: mkart launcher-icon OUT.ico\n"
                         "       mkart engine-art DIR\n"
                         "       mkart test-bitmaps DIR\n");
    return 2;
}
