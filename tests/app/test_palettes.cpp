// The background's and the side picture's palettes on the test bed's 256-colour display: what
// realising them does to the system palette, the answers to the palette messages, the repaints
// they ask for, and the side picture as the palette display shows it.
//
// Wine skips a RealizePalette of the palette it realised last, whatever the mode: so that the
// engine's realisations happen, TakeSystemPalette leaves another palette the last realised.
// Wine draws a window's pixels on that display from a fixed colour table whatever palette is
// realised, so the tests check the system palette and the answers rather than exact colours.

#include <gtest/gtest.h>

#include <stdint.h>
#include <vector>

#include "app/background_window.h"
#include "background_testing.h"
#include "resources/resource_ids.h"
#include "ui/dib.h"
#include "ui/kit.h"
#include "ui/texts.h"
#include "ui_fixtures.h"
#include "window_pixels.h"

namespace {

const int kStaticColours = 10; // at each end of the system palette, never realised over
const int kSidePictureWidth = 122, kSidePictureHeight = 180;

std::vector<uint32_t> SystemPalette()
{
    PALETTEENTRY entries[256];
    HDC screen = GetDC(nullptr);
    UINT count = GetSystemPaletteEntries(screen, 0, 256, entries);
    ReleaseDC(nullptr, screen);
    std::vector<uint32_t> colours;
    for (UINT i = 0; i < count; i++)
        colours.push_back(Rgb(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue)));
    return colours;
}

// The entries between the static colours: the ones palettes are realised into.
std::vector<uint32_t> FreeEntries()
{
    std::vector<uint32_t> all = SystemPalette();
    if (all.size() != 256)
        return {};
    return std::vector<uint32_t>(all.begin() + kStaticColours, all.end() - kStaticColours);
}

std::vector<uint32_t> PaletteColours(HPALETTE palette)
{
    PALETTEENTRY entries[256];
    UINT count = GetPaletteEntries(palette, 0, 256, entries);
    std::vector<uint32_t> colours;
    for (UINT i = 0; i < count; i++)
        colours.push_back(Rgb(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue)));
    return colours;
}

// The colours of bitmap id's own palette.
std::vector<uint32_t> BitmapColours(UINT id)
{
    HPALETTE palette = LoadDIBPalette(id, nullptr);
    std::vector<uint32_t> colours = PaletteColours(palette);
    DeleteObject(palette);
    return colours;
}

bool Contains(const std::vector<uint32_t>& colours, uint32_t colour)
{
    for (uint32_t c : colours)
        if (c == colour)
            return true;
    return false;
}

// How many of colours are among the set.
int CountAmong(const std::vector<uint32_t>& colours, const std::vector<uint32_t>& set)
{
    int count = 0;
    for (uint32_t c : colours)
        count += Contains(set, c);
    return count;
}

bool HasUpdate(HWND window)
{
    RECT rect;
    return GetUpdateRect(window, &rect, FALSE) != FALSE;
}

// The whole client area waits for a paint.
bool WhollyInvalid(HWND window)
{
    RECT client, update;
    GetClientRect(window, &client);
    return GetUpdateRect(window, &update, FALSE) && EqualRect(&client, &update);
}

// Another program's palette of 236 colours that no picture of the engine uses, realised for
// the foreground window: it takes every free entry of the system palette and, as with Windows,
// every top-level window hears WM_PALETTECHANGED. It is also the last palette realised (Wine
// skips realising that one again). Returns its colours.
std::vector<uint32_t> TakeSystemPalette()
{
    HWND foreground = GetForegroundWindow();
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[236];
    } other;
    other.version = 0x300;
    other.count = 236;
    for (int i = 0; i < 236; i++)
        other.entries[i] = PALETTEENTRY{(BYTE)(i + 10), (BYTE)(250 - i), (BYTE)(i * 7 + 3), 0};
    HPALETTE palette = CreatePalette((const LOGPALETTE*)&other);
    HDC dc = GetDC(foreground);
    HPALETTE former = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    // The answers to WM_PALETTECHANGED realised the engine's palettes meanwhile; in the
    // background the other palette changes nothing and tells no one.
    SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
    SelectPalette(dc, former, TRUE);
    ReleaseDC(foreground, dc);
    std::vector<uint32_t> colours = PaletteColours(palette);
    DeleteObject(palette);
    return colours;
}

// Records what the thread's windows answer to WM_PALETTECHANGED while it exists.
class PaletteChangedAnswers {
public:
    PaletteChangedAnswers()
    {
        answers_.clear();
        hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, Record, nullptr, GetCurrentThreadId());
    }
    ~PaletteChangedAnswers() { UnhookWindowsHookEx(hook_); }
    // The answers of window, in order.
    std::vector<LRESULT> of(HWND window) const
    {
        std::vector<LRESULT> result;
        for (const auto& answer : answers_)
            if (answer.first == window)
                result.push_back(answer.second);
        return result;
    }

private:
    static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPRETSTRUCT* call = (const CWPRETSTRUCT*)lParam;
        if (code == HC_ACTION && call->message == WM_PALETTECHANGED)
            answers_.push_back({call->hwnd, call->lResult});
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static std::vector<std::pair<HWND, LRESULT>> answers_;
    HHOOK hook_;
};
std::vector<std::pair<HWND, LRESULT>> PaletteChangedAnswers::answers_;

// Only a palette realised for the foreground window takes the system palette. Other windows
// of the test bed may take the foreground (just after the bed starts, Wine's desktop does).
bool BringToForeground(HWND window)
{
    for (int attempt = 0; attempt < 100 && GetForegroundWindow() != window; attempt++) {
        SetForegroundWindow(window);
        Settle();
    }
    return GetForegroundWindow() == window;
}

// A wizard page as the wizard makes it: its picture attached, every message through the hook.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        AttachPagePicture(page);
    if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PagePaletteHook(page, message, wParam, lParam));
        return TRUE;
    }
    return FALSE;
}

class Palettes : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HDC screen = GetDC(nullptr);
        bool palette = GetDeviceCaps(screen, BITSPIXEL) == 8
            && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0
            && GetDeviceCaps(screen, SIZEPALETTE) == 256;
        ReleaseDC(nullptr, screen);
        ASSERT_TRUE(palette) << "not on a 256-colour display: run through scripts/wine-run "
                                "with NORVO_DISPLAY8 set";
        window_ = ShowBackgroundWindow();
        ASSERT_NE(window_, nullptr);
    }

    static void TearDownTestSuite() { DestroyBackgroundWindow(window_); }

    void SetUp() override
    {
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(BringToForeground(window_));
        background_ = BitmapColours(IDB_BACKGROUND);
        ASSERT_EQ(background_.size(), 256u);
    }

    // A page with the side picture in a sheet of its own over the background, as the wizard
    // shows it: invalidating the background does not reach the page.
    struct Page {
        HWND sheet, page, picture;
        Page()
        {
            sheet = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 100, 100, 420, 320,
                                    window_, nullptr, nullptr, nullptr);
            page = CreateDialogParamA(GetModuleHandleA(nullptr),
                                      MAKEINTRESOURCEA(IDD_PAGE_WELCOME), sheet, PageProc, 0);
            picture = GetDlgItem(page, IDC_PAGE_PICTURE);
            SetWindowPos(page, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
            ShowWindow(page, SW_SHOWNA);
            Settle();
        }
        ~Page() { DestroyWindow(sheet); }
    };

    static HWND window_;
    std::vector<uint32_t> background_;
};
HWND Palettes::window_ = nullptr;

// Every free entry of the system palette becomes a colour of the background (it has more
// colours than fit); asked again with nothing changed, the window says so and stays valid.
TEST_F(Palettes, QueryNewPaletteTakesTheSystemPaletteForTheBackground)
{
    std::vector<uint32_t> other = TakeSystemPalette();
    ASSERT_EQ(FreeEntries(), other) << "the other palette holds the system palette";
    ValidateRect(window_, nullptr);

    EXPECT_TRUE(SendMessageA(window_, WM_QUERYNEWPALETTE, 0, 0));
    std::vector<uint32_t> free = FreeEntries();
    ASSERT_EQ(free.size(), 236u);
    EXPECT_EQ(CountAmong(free, background_), 236) << "every free entry is the background's";
    EXPECT_TRUE(WhollyInvalid(window_)) << "the background repaints with its own colours";

    ValidateRect(window_, nullptr);
    EXPECT_FALSE(SendMessageA(window_, WM_QUERYNEWPALETTE, 0, 0));
    EXPECT_FALSE(HasUpdate(window_)) << "nothing changed, nothing to repaint";
    EXPECT_EQ(FreeEntries(), free);
}

// When another window takes the system palette, the background follows as a background
// palette: it maps its colours to what is there (a change, so it repaints and answers false)
// and takes no entry back. The same message again changes nothing and answers true.
TEST_F(Palettes, PaletteChangedMapsTheBackgroundToTheOtherPalette)
{
    SendMessageA(window_, WM_QUERYNEWPALETTE, 0, 0);
    Settle();
    std::vector<uint32_t> other;
    {
        PaletteChangedAnswers answers;
        other = TakeSystemPalette();
        EXPECT_EQ(answers.of(window_), std::vector<LRESULT>{FALSE});
    }
    EXPECT_EQ(FreeEntries(), other) << "a background palette takes no entry";
    EXPECT_TRUE(WhollyInvalid(window_));

    ValidateRect(window_, nullptr);
    HWND otherWindow = GetDesktopWindow();
    EXPECT_TRUE(SendMessageA(window_, WM_PALETTECHANGED, (WPARAM)otherWindow, 0));
    EXPECT_FALSE(HasUpdate(window_));
    EXPECT_EQ(FreeEntries(), other);
}

// With the wizard in the foreground, its page takes the system palette back for the
// background; the current page's picture is realised with its own palette in its own window.
// Each repaints exactly when the system palette moved its colours.
TEST_F(Palettes, PageRealisesThePicturePaletteInThePictureWindow)
{
    Page sheet;
    HWND page = sheet.page, picture = sheet.picture;
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(BringToForeground(sheet.sheet));
    TakeSystemPalette();
    ValidateRect(window_, nullptr);
    ValidateRect(picture, nullptr);

    EXPECT_TRUE(SendMessageA(page, WM_QUERYNEWPALETTE, 0, 0));
    EXPECT_TRUE(WhollyInvalid(picture));
    EXPECT_TRUE(WhollyInvalid(window_));
    EXPECT_EQ(CountAmong(FreeEntries(), background_), 236) << "the background comes first";

    ValidateRect(window_, nullptr);
    ValidateRect(picture, nullptr);
    EXPECT_FALSE(SendMessageA(page, WM_QUERYNEWPALETTE, 0, 0));
    EXPECT_TRUE(SendMessageA(page, WM_PALETTECHANGED, (WPARAM)GetDesktopWindow(), 0));
    EXPECT_FALSE(HasUpdate(picture));
    EXPECT_FALSE(HasUpdate(window_));
}

// On the palette display the side picture shows bitmap 1 wholly and at its natural size, in the
// colours the display gives it: the same as bitmap 1 drawn straight into a window of the test.
// (Wine picks a window's pixels from the colours the system palette had when the window
// appeared, whatever palette is realised since, so the pixels cannot show more than that.)
TEST_F(Palettes, SidePictureDrawnOnThePaletteDisplay)
{
    TakeSystemPalette();
    ASSERT_TRUE(SendMessageA(window_, WM_QUERYNEWPALETTE, 0, 0));
    Settle();
    Page sheet;
    HWND picture = sheet.picture;
    ASSERT_NE(picture, nullptr);
    InvalidateRect(picture, nullptr, FALSE);
    Settle();
    RECT client = {0, 0, kSidePictureWidth, kSidePictureHeight};
    std::vector<uint32_t> shown = CaptureWindow(picture, client);

    HWND reference = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, kSidePictureWidth,
                                     kSidePictureHeight, window_, nullptr, nullptr, nullptr);
    ShowWindow(reference, SW_SHOWNA);
    Settle();
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDB_SIDE_PICTURE), (LPCSTR)RT_BITMAP);
    const BITMAPINFOHEADER* header =
        (const BITMAPINFOHEADER*)LockResource(LoadResource(nullptr, found));
    HDC dc = GetDC(reference);
    StretchDIBits(dc, 0, 0, kSidePictureWidth, kSidePictureHeight, 0, 0, kSidePictureWidth,
                  kSidePictureHeight, (const BYTE*)header + header->biSize + 256 * sizeof(RGBQUAD),
                  (const BITMAPINFO*)header, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(reference, dc);
    std::vector<uint32_t> expected = CaptureWindow(reference, client);
    DestroyWindow(reference);
    EXPECT_EQ(Difference(shown, expected), 0.0);
}

} // namespace
