// Shared set-up of the user-interface tests.

#include "ui_fixtures.h"

#include <algorithm>
#include <string.h>

#include "testbed.h"
#include "ui/controls.h"
#include "ui/kit.h"

// Without a window manager on the test display, Wine waits up to two seconds for every
// managed window that goes away and leaves the frames of such windows undrawn. This
// program's windows are made unmanaged instead (Wine then draws their frames, as Windows
// does). The setting is read when a process starts: the run that makes it runs itself again.
static const char kEnvironmentMark[] = "NORVO_UI_TESTS_UNMANAGED";

// True only when this call has just written the setting, which is when a restart pays off. An
// existing "N" and any failure along the way both give false, and the process carries on as it is.
static bool MakeUnmanaged()
{
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof(module));
    // A return equal to the buffer size means the path was cut short, which would put a wrong
    // program name in the key.
    if (length == 0 || length >= sizeof(module))
        return false;
    std::string key = std::string("Software\\Wine\\AppDefaults\\") + (strrchr(module, '\\') + 1)
        + "\\X11 Driver";
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    char value[8] = "";
    DWORD size = sizeof(value);
    // A value too long for the buffer makes the query fail, so it counts as not set and is
    // overwritten below.
    bool already = RegQueryValueExA(handle, "Managed", nullptr, nullptr, (BYTE*)value, &size) == ERROR_SUCCESS
        && lstrcmpiA(value, "N") == 0;
    // The size 2 covers the letter and its terminating null, which REG_SZ data includes.
    bool set = already || RegSetValueExA(handle, "Managed", 0, REG_SZ, (const BYTE*)"N", 2) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return set && !already;
}

// Returns only in a process that goes on to run the tests itself. Once a child has been started,
// this process waits for it and ends with its exit code.
static int RunUnmanaged()
{
    // The mark is checked first, so a restarted process never restarts again, even if the registry
    // value did not stick.
    if (GetEnvironmentVariableA(kEnvironmentMark, nullptr, 0) != 0 || !MakeUnmanaged())
        return 0;
    // Has to precede CreateProcessA: the child gets a copy of this process's environment as it
    // stands then.
    SetEnvironmentVariableA(kEnvironmentMark, "1");
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Together with the TRUE for handle inheritance below, this sends the child's output where
    // this process's output goes.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, GetCommandLineA(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return 0; // go on managed: slower, and frames are missing from the screenshots
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1, a failure, if the child's code cannot be read.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    ExitProcess(exitCode);
}

// The call runs while statics are initialised, so the parent normally exits before main. The order
// relative to statics in other source files is not fixed, so those may be built in the parent too.
static const int g_unmanaged = RunUnmanaged();

void EnsureKitClasses()
{
    // Runs on the first call only; a failed registration is remembered as well and not tried
    // again.
    static bool registered = RegisterKitClasses();
    (void)registered;
}

static LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Still null for messages sent during CreateWindowA, because the pointer is stored only
    // afterwards; those get default handling.
    StandInBackground* self = (StandInBackground*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (message == UM_SETVALUE && self != nullptr) {
        self->values.push_back({wParam, lParam});
        return self->answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Replaces the global BackgroundWindow until destruction. Nested instances must go in reverse
// order, since each puts back the handle it found.
StandInBackground::StandInBackground()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = StandInProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NorvoTestBackground";
        registered = RegisterClassA(&windowClass) != 0;
    }
    window_ = CreateWindowA("NorvoTestBackground", "background", WS_POPUP, 0, 0, 10, 10, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    // The window procedure reaches the object through this raw pointer, so the object must stay at
    // its address while the window exists.
    SetWindowLongPtrA(window_, GWLP_USERDATA, (LONG_PTR)this);
    previous_ = BackgroundWindow;
    BackgroundWindow = window_;
}

StandInBackground::~StandInBackground()
{
    // Restored before the window is destroyed, so the global does not name it while it goes away.
    BackgroundWindow = previous_;
    DestroyWindow(window_);
}

static BOOL CALLBACK CollectButton(HWND child, LPARAM param)
{
    char className[16];
    if (GetClassNameA(child, className, sizeof(className)) && lstrcmpiA(className, "Button") == 0)
        ((std::vector<HWND>*)param)->push_back(child);
    return TRUE;
}

BoxLook LookAtBox(HWND box)
{
    BoxLook look;
    char text[1100];
    GetWindowTextA(box, text, sizeof(text));
    look.caption = text;
    look.text = ItemText(box, 100);
    std::vector<HWND> buttons;
    EnumChildWindows(box, CollectButton, (LPARAM)&buttons);
    for (HWND button : buttons) {
        BoxButtonLook b;
        b.id = GetDlgCtrlID(button);
        GetWindowTextA(button, text, sizeof(text));
        b.caption = text;
        GetWindowRect(button, &b.rect);
        // GetWindowRect gives screen co-ordinates; the RECT is converted as two points.
        MapWindowPoints(nullptr, box, (POINT*)&b.rect, 2);
        // Button types are numbers, not flags: BS_AUTOCHECKBOX is 3 and would pass a plain test
        // for bit 1.
        b.isDefault = (GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        look.buttons.push_back(b);
    }
    // Enumeration follows the Z-order, which need not match the positions on screen.
    std::sort(look.buttons.begin(), look.buttons.end(),
              [](const BoxButtonLook& a, const BoxButtonLook& b) { return a.rect.left < b.rect.left; });
    // GetFocus sees only the calling thread's focus, so this must run on the thread that owns the
    // box.
    HWND focus = GetFocus();
    look.focusId = focus != nullptr && GetParent(focus) == box ? GetDlgCtrlID(focus) : 0;
    // For a missing close item GetMenuState returns all bits set, which also reads as greyed.
    look.closeGreyed = (GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
    look.systemModal = (GetWindowLongPtrA(box, GWL_STYLE) & DS_SYSMODAL) != 0;
    look.icon = (HICON)SendDlgItemMessageA(box, 101, STM_GETIMAGE, IMAGE_ICON, 0);
    look.owner = GetWindow(box, GW_OWNER);
    GetClientRect(box, &look.client);
    return look;
}

RECT DialogUnitsToPixels(HWND box, int x, int y, int width, int height)
{
    // As the dialog manager places a template's control: origin and size are scaled each on
    // its own, so the right edge is left + scaled width, not the scaled right edge (the two
    // differ by a pixel under some fonts).
    RECT origin = {x, y, 0, 0}, size = {width, height, 0, 0};
    // With a base width of 6, x 7 and width 7 each scale to 10.5 and round to 11: the right edge
    // is 22, where scaling 14 would give 21.
    MapDialogRect(box, &origin);
    MapDialogRect(box, &size);
    return {origin.left, origin.top, origin.left + size.left, origin.top + size.top};
}

BITMAPINFO TrueColourInfo(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

std::vector<uint32_t> CaptureScreen(const RECT& rect)
{
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Starts zeroed, so if no section can be made the caller gets a black picture of the expected
    // size.
    std::vector<uint32_t> pixels(size_t(width) * height);
    BITMAPINFO info = TrueColourInfo(width, height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section != nullptr) {
        HGDIOBJ previous = SelectObject(memory, section);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        // GDI may batch drawing calls; the copy must be finished before the bits are read
        // directly.
        GdiFlush();
        const uint32_t* source = (const uint32_t*)bits;
        // The top byte carries no colour and is cleared so that pixels compare equal to Rgb()
        // values.
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = source[i] & 0xFFFFFF;
        SelectObject(memory, previous);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<uint32_t> CaptureClient(HWND window, RECT* rectOnScreen)
{
    RECT rect;
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, (POINT*)&rect, 2);
    if (rectOnScreen != nullptr)
        *rectOnScreen = rect;
    return CaptureScreen(rect);
}

bool SaveBitmap(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    int stride = (width * 3 + 3) / 4 * 4;
    std::string bytes;
    auto put16 = [&](unsigned v) { bytes += char(v & 0xFF); bytes += char(v >> 8 & 0xFF); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    bytes += "BM";
    put32(14 + 40 + stride * height);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    put32(BI_RGB);
    put32(stride * height);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // The positive height in the header means bottom row first, while pixels holds the top row
    // first.
    for (int y = height - 1; y >= 0; y--) {
        std::string row(stride, '\0');
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[size_t(y) * width + x];
            row[x * 3] = char(p & 0xFF);
            row[x * 3 + 1] = char(p >> 8 & 0xFF);
            row[x * 3 + 2] = char(p >> 16 & 0xFF);
        }
        bytes += row;
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A partial write counts as a failure.
    bool ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr)
        && written == bytes.size();
    CloseHandle(file);
    return ok;
}
