// The background window: the whole screen under the wizard and the progress window. Its
// slide panel shows a picture while files are copied and while the snapshot is taken.

#include "background_window.h"

#include <stdint.h>

#include "resources/resource_ids.h"
#include "support/paths.h"
#include "ui/controls.h"
#include "ui/dib.h"
#include "ui/kit.h"
#include "ui/progress.h"
#include "ui/pump.h"
#include "ui/texts.h"

char* AppTitle = nullptr;

namespace {

enum {
    SlideWidth = 504,
    SlideHeight = 173,
    SlideLift = 40,           // the panel sits this much above the screen's centre
    TitleWidth = 530,         // the size of the title bitmap
    TitleHeight = 100,
    ShadowOffset = 6,
    MinimumSlideTime = 10000, // every picture of the panel stays at least this long (ms)
    PauseSlice = 50,          // longest wait for a message before looking at the clock again
    NoSlide = -1,
};
const DWORD NoChange = (DWORD)-1;

// One background window per process.
struct BackgroundState {
    HPALETTE backgroundPalette;
    HPALETTE picturePalette;
    RECT pictureRect;           // 0, 0 and the side picture's size
    HGLOBAL backgroundResource; // kept from the first paint
    HWND pictureWindow;         // the current page's picture control
    HGLOBAL pictureResource;    // kept for the current picture control's paints
    WNDPROC formerPictureProc;
    RECT slideRect;
    int16_t targetSlide;        // bitmap the panel should show
    int16_t shownSlide;         // bitmap last drawn into it
    int16_t firstSlide;         // first bitmap of the sequence
    int16_t slideCount;
    DWORD lastChange;           // tick count of the panel's last new picture
};
BackgroundState g_state;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// The title, drawn over what is on the screen: its set pixels white, its clear pixels
// transparent, and a black shadow offset down and right.
void DrawTitle(HDC dc)
{
    HBITMAP title = LoadBitmapA(KitInstance(), MAKEINTRESOURCEA(IDB_TITLE));
    HDC titleDc = CreateCompatibleDC(dc);
    HDC workDc = CreateCompatibleDC(dc);
    HBITMAP work = CreateCompatibleBitmap(dc, TitleWidth + 10, TitleHeight + 10);
    HGDIOBJ formerTitle = SelectObject(titleDc, title);
    HGDIOBJ formerWork = SelectObject(workDc, work);
    if (formerTitle != nullptr && formerWork != nullptr) {
        int x0 = (ScreenWidth() - TitleWidth) / 2;
        int w = TitleWidth - 1, h = TitleHeight - 1;
        BitBlt(workDc, 0, 0, TitleWidth + 10, TitleHeight + 10, dc, x0, 0, SRCCOPY);
        // OR then XOR with the same pixels clears the background under them: the shadow.
        BitBlt(workDc, ShadowOffset, ShadowOffset, w, h, titleDc, 0, 0, SRCPAINT);
        BitBlt(workDc, ShadowOffset, ShadowOffset, w, h, titleDc, 0, 0, SRCINVERT);
        BitBlt(workDc, 0, 0, w, h, titleDc, 0, 0, SRCPAINT);
        BitBlt(dc, x0, 0, w, h, workDc, 0, 0, SRCCOPY);
    }
    if (formerTitle != nullptr)
        SelectObject(titleDc, formerTitle);
    if (formerWork != nullptr)
        SelectObject(workDc, formerWork);
    DeleteObject(work);
    DeleteObject(title);
    DeleteDC(workDc);
    DeleteDC(titleDc);
}

void DrawSlide(HDC dc)
{
    const RECT& r = g_state.slideRect;
    HPALETTE palette = LoadDIBPalette((UINT)g_state.targetSlide, nullptr);
    DrawDIB(dc, r.left, r.top, nullptr, palette, (UINT)g_state.targetSlide, r.bottom - r.top,
            r.right - r.left);
    if (palette != nullptr) {
        // A palette still selected into a context cannot be deleted.
        SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
        DeleteObject(palette);
    }
    g_state.shownSlide = g_state.targetSlide;
}

// The panel's pictures each stay MinimumSlideTime; Cancel in the progress window keeps
// working while the caller waits.
void WaitOutMinimumTime()
{
    if (g_state.lastChange == NoChange)
        return;
    DWORD elapsed = GetTickCount() - g_state.lastChange;
    if (elapsed < MinimumSlideTime)
        Pause(MinimumSlideTime - elapsed, ProgressWindow);
}

void InvalidateSlide(HWND window)
{
    InvalidateRect(window, &g_state.slideRect, TRUE);
}

void OnCreate(HWND window)
{
    BackgroundWindow = window;
    g_state.targetSlide = g_state.shownSlide = g_state.firstSlide = NoSlide;
    g_state.slideCount = -1;
    g_state.lastChange = NoChange;
    int left = (ScreenWidth() - SlideWidth) / 2;
    int top = (ScreenHeight() - SlideHeight) / 2 - SlideLift;
    SetRect(&g_state.slideRect, left, top, left + SlideWidth, top + SlideHeight);
    g_state.backgroundPalette = LoadDIBPalette(IDB_BACKGROUND, nullptr);
    g_state.picturePalette = LoadDIBPalette(IDB_SIDE_PICTURE, &g_state.pictureRect);
}

void OnPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    g_state.backgroundResource = DrawDIB(dc, 0, 0, g_state.backgroundResource,
                                         g_state.backgroundPalette, IDB_BACKGROUND,
                                         ScreenHeight(), ScreenWidth());
    DrawTitle(dc);
    if (g_state.targetSlide != NoSlide)
        DrawSlide(dc);
    EndPaint(window, &paint);
}

// lParam != 0: a new sequence (low word first bitmap, high word count), or -1 to stop.
void StartSlides(HWND window, LPARAM lParam)
{
    g_state.lastChange = NoChange;
    g_state.firstSlide = (int16_t)LOWORD(lParam);
    g_state.slideCount = (int16_t)HIWORD(lParam);
    if (g_state.firstSlide == NoSlide) {
        g_state.targetSlide = NoSlide;
        InvalidateSlide(window);
    }
}

// A percentage of the current work, or -1 when it has ended.
void ShowSlideForPercent(HWND window, int percent)
{
    if (g_state.firstSlide == NoSlide)
        return;
    if (percent == -1) {
        WaitOutMinimumTime();
        g_state.lastChange = NoChange;
        g_state.targetSlide = NoSlide;
        if (g_state.shownSlide != NoSlide)
            InvalidateSlide(window);
        g_state.shownSlide = NoSlide;
        return;
    }
    if (percent > 99)
        percent = 99;
    int index = g_state.firstSlide + (int)(percent / (100.0 / g_state.slideCount));
    if (index == g_state.shownSlide)
        return;
    WaitOutMinimumTime();
    g_state.targetSlide = (int16_t)index;
    HDC dc = GetDC(window);
    DrawSlide(dc);
    ReleaseDC(window, dc);
    g_state.lastChange = GetTickCount();
}

void OnDestroy()
{
    if (g_state.backgroundPalette != nullptr)
        DeleteObject(g_state.backgroundPalette);
    if (g_state.picturePalette != nullptr)
        DeleteObject(g_state.picturePalette);
    g_state.backgroundPalette = g_state.picturePalette = nullptr;
    PostQuitMessage(0);
}

LRESULT CALLBACK BackgroundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        break;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case UM_SETVALUE:
        if (lParam != 0)
            StartSlides(window, lParam);
        else
            ShowSlideForPercent(window, (int)wParam);
        return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return RealizeSetupPalettes(message);
    case WM_SYSCOLORCHANGE:
        RecreateKitColours();
        break;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        g_state.pictureResource = DrawDIB(dc, 0, 0, g_state.pictureResource,
                                          g_state.picturePalette, IDB_SIDE_PICTURE, -1, -1);
        EndPaint(window, &paint);
    }
    return CallWindowProcA(g_state.formerPictureProc, window, message, wParam, lParam);
}

// Selects and realises palette in a context of contextWindow; repaints window when the
// system palette changed. True when it changed.
bool RealizeIn(HWND contextWindow, HWND window, HPALETTE palette, bool asBackground)
{
    HDC dc = GetDC(contextWindow);
    HPALETTE former = SelectPalette(dc, palette, asBackground);
    UINT changed = RealizePalette(dc);
    if (former != nullptr)
        SelectPalette(dc, former, TRUE);
    ReleaseDC(contextWindow, dc);
    bool anyChanged = changed != 0 && changed != GDI_ERROR;
    if (anyChanged)
        InvalidateRect(window, nullptr, FALSE);
    return anyChanged;
}

} // namespace

bool RegisterBackgroundClass()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BackgroundProc;
    windowClass.hInstance = KitInstance();
    windowClass.hIcon = LoadIconA(KitInstance(), "APPICON");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = AppTitle;
    return RegisterClassA(&windowClass) != 0;
}

HWND CreateBackgroundWindow()
{
    char name[MaxPath];
    LoadText(IDS_WINDOW_NAME, name, sizeof(name));
    return CreateWindowExA(0, AppTitle, name, WS_POPUP | WS_SYSMENU, 0, 0, ScreenWidth(),
                           ScreenHeight(), nullptr, nullptr, KitInstance(), nullptr);
}

void Pause(DWORD milliseconds, HWND window)
{
    HCURSOR former = nullptr;
    if (window == nullptr)
        former = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds || CancelRequested)
            break;
        DWORD rest = milliseconds - elapsed;
        if (window == nullptr) {
            Sleep(rest);
        } else {
            PumpMessages(window, false);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, rest < (DWORD)PauseSlice ? rest : (DWORD)PauseSlice,
                                      QS_ALLINPUT);
        }
    }
    if (window == nullptr)
        SetCursor(former);
}

void AttachPagePicture(HWND page)
{
    HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE);
    if (picture == nullptr)
        return;
    g_state.pictureWindow = picture;
    g_state.pictureResource = nullptr;
    RECT frame = g_state.pictureRect;
    AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(picture, GWL_STYLE), FALSE,
                       (DWORD)GetWindowLongA(picture, GWL_EXSTYLE));
    SetWindowPos(picture, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    g_state.formerPictureProc =
        (WNDPROC)SetWindowLongPtrA(picture, GWLP_WNDPROC, (LONG_PTR)PictureProc);
}

BOOL PagePaletteHook(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED)
        return RealizeSetupPalettes(message);
    return FALSE;
}

BOOL RealizeSetupPalettes(UINT message)
{
    bool changedMessage = message == WM_PALETTECHANGED;
    bool result = changedMessage;
    if (g_state.backgroundPalette != nullptr) {
        // A palette is realised in the foreground only in a context of the active window or
        // of its children. While the wizard is up that is the wizard, and realised in a
        // context of this window the background could never take back the system palette
        // that another program took meanwhile.
        HWND active = GetActiveWindow();
        HWND context = !changedMessage && active != nullptr ? active : BackgroundWindow;
        if (RealizeIn(context, BackgroundWindow, g_state.backgroundPalette, changedMessage))
            result = !changedMessage;
    }
    if (g_state.picturePalette != nullptr) {
        HWND picture = g_state.pictureWindow != nullptr ? g_state.pictureWindow : BackgroundWindow;
        RealizeIn(picture, picture, g_state.picturePalette, true);
    }
    return result;
}
