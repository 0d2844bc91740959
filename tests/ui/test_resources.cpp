// The engine's resources as the program loads them: every id of the shared header, the texts
// with their special characters, the dialogs, the icons and the pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "test_ids.h"
#include "testbed.h"
#include "ui/dib.h"
#include "ui/texts.h"
#include "ui_fixtures.h"

namespace {

// The name is needed as well as the number, because its prefix decides which type of resource is
// looked for.
struct NamedId {
    const char* name;
    unsigned id;
};

// Every IDS_, IDD_ and IDB_ constant of resource_ids.h, collected at build time.
const NamedId kHeaderIds[] = {
#include "resource_id_list.inc"
};

// The resources are looked up in the running test program itself, so they have to be linked into
// it.
HMODULE Self()
{
    return GetModuleHandleA(nullptr);
}

TEST(Resources, EveryIdOfTheHeaderExists)
{
    int checked = 0;
    for (const NamedId& entry : kHeaderIds) {
        SCOPED_TRACE(entry.name);
        std::string name = entry.name;
        // The prefix picks the lookup: string table, dialog, or, for every other name, a bitmap. A
        // constant of a new kind added to the list would therefore be sought as a bitmap.
        if (name.compare(0, 4, "IDS_") == 0) {
            // The *_WIDE texts show 64-bit addresses: only the x86_64 build has them.
            bool wide = name.size() > 5 && name.compare(name.size() - 5, 5, "_WIDE") == 0;
            // Sixteen bytes are enough, since LoadStringA cuts longer texts and only whether it
            // loaded any characters matters here.
            char text[16];
            // The check works both ways: a _WIDE text fails it when missing where pointers have 8
            // bytes, and also when present where they have 4. All other texts must exist in both
            // builds.
            EXPECT_EQ(LoadStringA(Self(), entry.id, text, sizeof(text)) > 0,
                      !wide || sizeof(void*) == 8);
        } else if (name.compare(0, 4, "IDD_") == 0) {
            EXPECT_NE(FindResourceA(Self(), MAKEINTRESOURCEA(entry.id), (LPCSTR)RT_DIALOG), nullptr);
        } else {
            EXPECT_NE(FindResourceA(Self(), MAKEINTRESOURCEA(entry.id), (LPCSTR)RT_BITMAP), nullptr);
        }
        checked++;
    }
    EXPECT_GT(checked, 0) << "the list of ids is empty";
}

// The crash handler reads the texts of error kinds as 31200 + kind.
TEST(Resources, ErrorKindTextsAreComplete)
{
    char text[64];
    // The kinds run from 1 to 23 without a gap, so a kind added to the table needs this bound
    // raised to be covered.
    for (int kind = 1; kind <= 23; kind++) {
        SCOPED_TRACE(kind);
        EXPECT_GT(LoadStringA(Self(), IDS_ERROR_KIND_BASE + kind, text, sizeof(text)), 0);
    }
    // Pins one text to its number: if the table slipped by one entry, every load above could still
    // succeed, but 17 would give a neighbour's text.
    EXPECT_STREQ(LoadText(IDS_ERROR_KIND_BASE + 17, text, sizeof(text)), "Variant Error");
    EXPECT_STREQ(LoadText(IDS_ERROR_KIND_UNKNOWN, text, sizeof(text)), "Unknown");
}

TEST(Resources, TextsKeepTheirSpecialCharacters)
{
    // The texts are compared whole, so details that look like slips count too: the doubled
    // apostrophe in "Can''t", the blank before a line break, the blank that ends "Created " and
    // the single backslash that ends the subfolders.
    struct Case {
        unsigned id;
        const char* text;
    } cases[] = {
        {IDS_COMPONENTS_RUNNING, "Norvo or its components are running!\nPlease close all Norvo "
                                 "components, then run Setup again."},
        {IDS_CANNOT_CREATE_DIRECTORY, "Can''t create directory %f"},
        {IDS_PROGRAMS_SUBFOLDER, "Ostrand Norvo\\"},
        {IDS_DEFAULT_SUBFOLDER, "Ostrand Norvo\\"},
        {IDS_FAULT_DESCRIPTION, "Exception \"%s1\" in process %s2 module %s3. \nException address "
                                "%lX4 (absolute %08lX5)."},
        {IDS_REGISTERS, "Registers:\r\nGS=%08lX\tFS=%08lX\r\nES=%08lX\tDS=%08lX\r\n\r\nEDI=%08lX\t"
                        "ESI=%08lX\r\nEBX=%08lX\tEDX=%08lX\r\nECX=%08lX\tEAX=%08lX\r\n\r\nEBP=%08lX\t"
                        "EIP=%08lX\tCS=%08lX\r\nFlg=%08lX\tESP=%08lX\tSS=%08lX."},
        {IDS_CHANGE_VALUE_ERROR, "Error %s Registry Value \"%s\"\nof the Key %s"},
        {IDS_CHANGE_CREATED, "Created "},
        {IDS_APP_TITLE, "Norvo Setup Program"},
        {IDS_BUTTON_CONTINUE, "C&ontinue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Must hold the longest text and its terminator, as LoadText cuts to the size it is given
        // and a cut text would not match.
        char text[600];
        EXPECT_STREQ(LoadText(c.id, text, sizeof(text)), c.text);
    }
}

// Does nothing of its own, so the controls keep the captions and texts their templates give them.
// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus.
INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// A few controls of each template, as the program finds them.
TEST(Resources, DialogTemplatesHaveTheirControls)
{
    struct Control {
        int id;
        const char* className;
        const char* text; // null: not looked at
    };
    struct Case {
        unsigned templateId;
        const char* caption;
        std::vector<Control> controls;
    } cases[] = {
        {IDD_PAGE_WELCOME, "WELCOME",
         {{IDC_PAGE_PICTURE, "Static", ""},
          {IDC_WELCOME_TEXT1, "Static", "This setup program will install Ostrand Norvo on your "
                                        "computer.  Simply follow the instructions."},
          {IDC_WELCOME_TEXT2, "Static", "To quit the setup program at anytime, choose Cancel.\nTo "
                                        "return to the previous screen, choose the Back button."},
          {IDC_WELCOME_TEXT3, "Static", "To proceed with Setup, choose Next."}}},
        {IDD_PAGE_USER, "Register",
         {{IDC_PAGE_PICTURE, "Static", ""}, {IDC_USER_NAME, "Edit", ""}, {IDC_USER_COMPANY, "Edit", ""}}},
        {IDD_PAGE_FOLDER, "Ostrand Norvo Files Location",
         {{IDC_PAGE_PICTURE, "Static", ""}, {IDC_FOLDER_EDIT, "Edit", ""},
          {IDC_FOLDER_BROWSE, "Button", "&Browse..."}}},
        {IDD_PAGE_COMPLETE, "Installation Complete",
         {{IDC_PAGE_PICTURE, "Static", ""}, {IDC_COMPLETE_README, "Button", "View the ReadMe file now"},
          {IDC_COMPLETE_RUN, "Button", "Run Norvo now"}}},
        {IDD_PAGE_RESTART, "Installation Complete", {{IDC_PAGE_PICTURE, "Static", ""}}},
        {IDD_PROGRESS, "Please wait...",
         {{IDC_PROGRESS_TITLE, "Dervan:CSB", ""}, {IDC_PROGRESS_TEXT, "Static", ""},
          {IDC_PROGRESS_BAR, "Dervan:PB", ""}, {IDC_PROGRESS_CANCEL, "Button", "Cancel"}}},
        {IDD_FAULT, "Pellam Internal Error",
         {{IDC_FAULT_DESCRIPTION, "Static", ""},
          {IDC_FAULT_DUMP_NOTE, "Static", "To store debug information choose the \"Save Debug Dump\" "
                                          "button and send the file %s to the Ostrand Technical Support."},
          {IDC_FAULT_SAVE_DUMP, "Button", "&Save Debug Dump..."},
          {IDC_FAULT_DETAILS, "Button", "&Detail Info"},
          {IDC_FAULT_TERMINATE, "Button", "&Terminate"}}},
        {IDD_DUMP_COMMENT, "Save Debug Information",
         {{IDC_DUMP_COMMENT, "Edit", ""}, {IDOK, "Button", "OK"}, {IDCANCEL, "Button", "Cancel"}}},
    };
    // Has to come before the dialogs: a template that uses a window class not yet registered, such
    // as "Dervan:PB" in IDD_PROGRESS, normally makes the creation of the whole dialog fail.
    EnsureKitClasses();
    // A hidden window that serves only as parent or owner of the dialogs, which also allows
    // templates with the child style. It is destroyed last, after the dialogs.
    HWND parent = CreateWindowA("Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Self(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        HWND dialog = CreateDialogParamA(Self(), MAKEINTRESOURCEA(c.templateId), parent, QuietProc, 0);
        ASSERT_NE(dialog, nullptr);
        // One buffer serves in turn for the caption, each control's class name and each control's
        // text, so every comparison must come before the next call that fills it.
        char text[300];
        GetWindowTextA(dialog, text, sizeof(text));
        EXPECT_STREQ(text, c.caption);
        for (const Control& control : c.controls) {
            SCOPED_TRACE(control.id);
            HWND item = GetDlgItem(dialog, control.id);
            ASSERT_NE(item, nullptr);
            GetClassNameA(item, text, sizeof(text));
            // Window class names do not depend on case, so "STATIC" and "Static" count as the same
            // class.
            EXPECT_EQ(lstrcmpiA(text, control.className), 0) << text;
            GetWindowTextA(item, text, sizeof(text));
            EXPECT_STREQ(text, control.text);
        }
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
}

TEST(Resources, IconsInTwoSizes)
{
    for (const char* name : {"APPICON", "QUESTION", "EXCLAMATION", "INFORMATION", "STOP"}) {
        SCOPED_TRACE(name);
        for (int size : {32, 16}) {
            HICON icon = (HICON)LoadImageA(Self(), name, IMAGE_ICON, size, size, 0);
            ASSERT_NE(icon, nullptr);
            ICONINFO info;
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP mask;
            // The size is read from the mask because an icon has one in any case, while a
            // black-and-white icon has no colour bitmap.
            GetObjectA(info.hbmMask, sizeof(mask), &mask);
            EXPECT_EQ(mask.bmWidth, size);
            // GetIconInfo makes new bitmaps that belong to the caller; destroying the icon does
            // not free them, and this loop makes ten pairs.
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
            DestroyIcon(icon);
        }
    }
}

// Returns a pointer into the loaded module, valid as long as the module is and never to be freed,
// or null for an unknown id. A bitmap resource has no file header, so its data begins directly
// with the information header.
const BITMAPINFOHEADER* BitmapHeader(unsigned id)
{
    HRSRC found = FindResourceA(Self(), MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP);
    return found != nullptr ? (const BITMAPINFOHEADER*)LockResource(LoadResource(Self(), found)) : nullptr;
}

TEST(Resources, BitmapsHaveTheirSizesDepthsAndStorage)
{
    struct Case {
        unsigned id;
        int width, height, bits;
        DWORD compression;
        unsigned colours;
    } cases[] = {
        {IDB_SIDE_PICTURE, 122, 180, 8, BI_RLE8, 256},
        {IDB_TITLE, 530, 100, 1, BI_RGB, 2},
        {IDB_BACKGROUND, 640, 480, 8, BI_RLE8, 256},
        {IDB_SLIDE_COPYING, 504, 173, 8, BI_RLE8, 256},
        {IDB_SLIDE_SNAPSHOT, 504, 173, 8, BI_RLE8, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const BITMAPINFOHEADER* header = BitmapHeader(c.id);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biWidth, c.width);
        EXPECT_EQ(header->biHeight, c.height);
        EXPECT_EQ(header->biBitCount, c.bits);
        EXPECT_EQ(header->biCompression, c.compression);
        // A count of 0 in the header means a full table for the depth: 1 << 8 gives 256 colours, 1
        // << 1 gives 2.
        unsigned colours = header->biClrUsed != 0 ? header->biClrUsed : 1u << header->biBitCount;
        EXPECT_EQ(colours, c.colours);

        // Starts with four values that differ from the expected ones, so a field that
        // LoadDIBPalette left unwritten would show.
        RECT rect = {1, 2, 3, 4};
        HPALETTE palette = LoadDIBPalette(c.id, &rect);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, c.width);
        EXPECT_EQ(rect.bottom, c.height);
        PALETTEENTRY entries[256];
        // The call returns how many entries it copied, so asking for 256 also proves there are no
        // more than expected: the title's palette gives 2.
        ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), c.colours);
        // The colour table follows the header directly, 40 bytes in. Its entries store blue first
        // while palette entries store red first, so the colours are compared field by field and
        // not as raw memory.
        const RGBQUAD* table = (const RGBQUAD*)((const BYTE*)header + header->biSize);
        for (unsigned i = 0; i < c.colours; i++) {
            EXPECT_EQ(entries[i].peRed, table[i].rgbRed);
            EXPECT_EQ(entries[i].peGreen, table[i].rgbGreen);
            EXPECT_EQ(entries[i].peBlue, table[i].rgbBlue);
            EXPECT_EQ(entries[i].peFlags, 0);
        }
        DeleteObject(palette);
    }
    // The title goes through LoadBitmap as a monochrome bitmap.
    HBITMAP title = LoadBitmapA(Self(), MAKEINTRESOURCEA(IDB_TITLE));
    ASSERT_NE(title, nullptr);
    BITMAP bitmap;
    GetObjectA(title, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 530);
    EXPECT_EQ(bitmap.bmHeight, 100);
    EXPECT_EQ(bitmap.bmBitsPixel, 1);
    DeleteObject(title);
}

// A 32-bit memory surface filled with a marker colour, to draw into and read back.
class Surface {
public:
    // Creates the context and the section and fills every pixel with the marker, so that anything
    // drawn later stands out. The members are set in an order the destructor reverses.
    Surface(int width, int height) : width_(width), height_(height)
    {
        // The other methods take row 0 of the memory as the top line, so the header must describe
        // a top-down bitmap. Each pixel is 32 bits wide, which leaves no padding between rows.
        BITMAPINFO info = TrueColourInfo(width, height);
        dc_ = CreateCompatibleDC(nullptr);
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0);
        // Keeps the bitmap the context had at first; the destructor needs it to release the
        // section.
        previous_ = SelectObject(dc_, section_);
        for (int i = 0; i < width * height; i++)
            bits_[i] = kMarker;
    }
    ~Surface()
    {
        // The section must leave the context first, because a bitmap cannot be deleted while it is
        // selected into one.
        SelectObject(dc_, previous_);
        DeleteObject(section_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    uint32_t at(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch. Without the flush, reading the memory
        // directly could miss the latest ones.
        GdiFlush();
        // The top byte is no part of the colour and GDI functions may leave different values in
        // it, so it is masked off before comparing.
        return bits_[y * width_ + x] & 0xFFFFFF;
    }
    // A masked copy, top row first, with pixel (x, y) at index y * width + x. Two surfaces of
    // equal size can be compared with ==.
    std::vector<uint32_t> pixels() const
    {
        GdiFlush();
        std::vector<uint32_t> all(bits_, bits_ + width_ * height_);
        for (uint32_t& p : all)
            p &= 0xFFFFFF;
        return all;
    }
    // The bounding box of what is not the marker.
    RECT drawn() const
    {
        // Starts inside out, so the first drawn pixel sets all four sides. If nothing was drawn,
        // right and bottom stay 0, which is how a test can tell an untouched surface.
        RECT box = {width_, height_, 0, 0};
        for (int y = 0; y < height_; y++)
            for (int x = 0; x < width_; x++)
                if (at(x, y) != kMarker) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // Right and bottom lie one past the last drawn pixel, as usual for a RECT: a
                    // last column of 126 gives 127.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // The top byte must stay 0, or the masked values that at() returns could never equal it. A
    // drawn pixel of exactly this colour counts as not drawn.
    static const uint32_t kMarker = 0x123456;

private:
    int width_, height_;
    HDC dc_;
    HBITMAP section_;
    HGDIOBJ previous_;
    // Points into the memory of section_ and is not freed on its own; it is invalid once the
    // section is deleted.
    uint32_t* bits_;
};

// The run-length encoded resources draw exactly the pixels of their plain reference copies.
TEST(Resources, RunLengthEncodedPicturesDecodeToTheirPixels)
{
    struct Case {
        unsigned id;
        const char* reference;
    } cases[] = {
        {IDB_SIDE_PICTURE, "side.bmp"},
        {IDB_BACKGROUND, "background.bmp"},
        {IDB_SLIDE_COPYING, "slide-copying.bmp"},
        {IDB_SLIDE_SNAPSHOT, "slide-snapshot.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        std::string file = ReadTextFile(TestProgramDir() + "reference-art\\" + c.reference);
        // A .bmp file begins with a 14-byte file header and a 40-byte information header; both
        // must be there before the casts below read them.
        ASSERT_GT(file.size(), 14u + 40u);
        const BITMAPINFOHEADER* plain = (const BITMAPINFOHEADER*)(file.data() + 14);
        // The file header holds, at byte 10, the offset of the pixels from the start of the file,
        // which accounts for the colour table between header and pixels.
        const BYTE* plainBits = (const BYTE*)file.data() + *(const DWORD*)(file.data() + 10);
        ASSERT_EQ(plain->biCompression, (DWORD)BI_RGB);
        int width = plain->biWidth, height = plain->biHeight;

        // Both surfaces take the size of the reference. A resource that decodes smaller leaves
        // marker pixels in its surface, and these show up as differences.
        Surface encoded(width, height), reference(width, height);
        EXPECT_NE(DrawDIB(encoded.dc(), 0, 0, nullptr, nullptr, c.id, -1, -1), nullptr);
        // GDI draws the uncompressed copy itself, without DrawDIB, so the expected pixels do not
        // depend on the code under test.
        SetDIBitsToDevice(reference.dc(), 0, 0, width, height, 0, 0, 0, height, plainBits,
                          (const BITMAPINFO*)plain, DIB_RGB_COLORS);
        std::vector<uint32_t> a = encoded.pixels(), b = reference.pixels();
        // Differences are counted and checked once, because a check per pixel could print up to
        // 640 * 480 = 307,200 failures for the background.
        int differing = 0;
        for (size_t i = 0; i < a.size(); i++)
            differing += a[i] != b[i];
        EXPECT_EQ(differing, 0);
        // If neither call drew anything, both surfaces would hold only the marker and compare as
        // equal; this check rules that out.
        EXPECT_EQ(a[0] == Surface::kMarker, false) << "nothing was drawn";
    }
}

TEST(DrawDIB, NaturalSizeStretchAndTheStretchMode)
{
    Surface surface(700, 500);
    // HALFTONE is not the mode a new context has, so the check below can tell a mode that was put
    // back from one reset to the default.
    SetStretchBltMode(surface.dc(), HALFTONE);
    HGLOBAL handle = DrawDIB(surface.dc(), 5, 7, nullptr, nullptr, IDB_SIDE_PICTURE, -1, -1);
    ASSERT_NE(handle, nullptr);
    RECT drawn = surface.drawn();
    EXPECT_EQ(drawn.left, 5);
    EXPECT_EQ(drawn.top, 7);
    EXPECT_EQ(drawn.right, 5 + 122);
    EXPECT_EQ(drawn.bottom, 7 + 180);
    EXPECT_EQ(GetStretchBltMode(surface.dc()), HALFTONE) << "the previous mode is put back";

    // The handle stands for the bitmap in later calls; the id is not looked at then.
    Surface stretched(700, 500);
    // The last two arguments are height, then width: 360 is twice 180 and becomes the bottom edge,
    // 244 is twice 122 and becomes the right edge. Passing them the other way round would distort
    // the picture.
    EXPECT_EQ(DrawDIB(stretched.dc(), 0, 0, handle, nullptr, 9999, 360, 244), handle);
    drawn = stretched.drawn();
    EXPECT_EQ(drawn.right, 244);
    EXPECT_EQ(drawn.bottom, 360);
    // Colour on colour: every pixel of the stretched copy is a pixel of the original.
    std::vector<uint32_t> original = surface.pixels();
    // Samples a grid, not every pixel; the odd steps reach both even and odd rows and columns. At
    // exactly double size, the pixel at (15, 21) must equal the original's (7, 10), which lies at
    // (12, 17) on the first surface because that was drawn from (5, 7).
    for (int y = 0; y < 360; y += 7)
        for (int x = 0; x < 244; x += 5)
            ASSERT_EQ(stretched.at(x, y), surface.at(5 + x / 2, 7 + y / 2)) << x << "," << y;

    // With a palette: drawn the same on this true-colour surface.
    HPALETTE palette = LoadDIBPalette(IDB_SIDE_PICTURE, nullptr);
    Surface withPalette(700, 500);
    DrawDIB(withPalette.dc(), 5, 7, nullptr, palette, IDB_SIDE_PICTURE, -1, -1);
    EXPECT_EQ(withPalette.pixels(), original);
    // Puts the stock palette into the context, so that the palette deleted next is not still
    // selected there.
    SelectPalette(withPalette.dc(), (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
    DeleteObject(palette);
}

// Bitmaps beyond what the engine ships: a colour table never exceeds 256 entries, and a
// bitmap of more than 8 bits has none unless its header names one.
TEST(DrawDIB, DeepBitmapsAndLongTables)
{
    Surface deep(3, 2);
    EXPECT_NE(DrawDIB(deep.dc(), 0, 0, nullptr, nullptr, IDB_TEST_DEEP, -1, -1), nullptr);
    // The pixels are listed as 0xRRGGBB, top row first: white, black and grey, then blue, green
    // and red. Swapped colour bytes or a flipped picture would change the list.
    EXPECT_EQ(deep.pixels(), (std::vector<uint32_t>{0xFFFFFF, 0x000000, 0x808080,
                                                   0x0000FF, 0x00FF00, 0xFF0000}));
    // Its palette has no colours; a system that makes no palette of 0 entries gives none.
    HPALETTE none = LoadDIBPalette(IDB_TEST_DEEP, nullptr);
    // Asked for 0 entries with no buffer, GetPaletteEntries returns the size of the palette, so a
    // null palette and an empty one both come out as 0.
    EXPECT_EQ(none != nullptr ? GetPaletteEntries(none, 0, 0, nullptr) : 0u, 0u);
    if (none != nullptr)
        DeleteObject(none);

    RECT rect;
    HPALETTE palette = LoadDIBPalette(IDB_TEST_LONG_TABLE, &rect);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    PALETTEENTRY last;
    // Index 255 is the last one a palette of 256 can have; reading it shows that the table was
    // copied to its end and not just given the right size.
    GetPaletteEntries(palette, 255, 1, &last);
    EXPECT_EQ(last.peRed, 255);
    EXPECT_EQ(rect.right, 2);
    DeleteObject(palette);
}

TEST(DrawDIB, MissingBitmapDrawsNothing)
{
    Surface surface(50, 50);
    // Filled with ones so the check below can show that a failed load leaves the caller's
    // rectangle as it was.
    RECT rect = {1, 1, 1, 1};
    EXPECT_EQ(LoadDIBPalette(9999, &rect), nullptr);
    EXPECT_EQ(rect.right, 1);
    EXPECT_EQ(DrawDIB(surface.dc(), 0, 0, nullptr, nullptr, 9999, -1, -1), nullptr);
    // The box of an untouched surface keeps its starting right edge of 0; a single drawn pixel
    // would make it at least 1.
    EXPECT_EQ(surface.drawn().right, 0);
}

} // namespace
