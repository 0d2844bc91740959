// Shared set-up of the user-interface tests: the kit's classes, a stand-in for the background
// window that records what it is sent, and a look at a message box.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>
#include <windows.h>

// Registers the kit's classes once per test program.
void EnsureKitClasses();

// A hidden top-level window that takes the background window's place for a test and
// records the UM_SETVALUE messages it gets (wParam, lParam).
class StandInBackground {
public:
    StandInBackground();
    ~StandInBackground();
    HWND window() const { return window_; }
    std::vector<std::pair<WPARAM, LPARAM>> values; // UM_SETVALUE received, in order
    LRESULT answer = 0;                             // what UM_SETVALUE returns

private:
    HWND window_;
    HWND previous_;
};

struct BoxButtonLook {
    int id;
    std::string caption;
    RECT rect; // client co-ordinates of the box
    bool isDefault;
};

// What a message box shows, read through window messages.
struct BoxLook {
    std::string caption, text;
    std::vector<BoxButtonLook> buttons; // left to right
    int focusId = 0;
    bool closeGreyed = false;
    bool systemModal = false; // made from a system-modal template
    HICON icon = nullptr;
    HWND owner = nullptr;
    RECT client = {};
};
BoxLook LookAtBox(HWND box);

// The client rectangle of a rectangle in the box's dialog units.
RECT DialogUnitsToPixels(HWND box, int x, int y, int width, int height);

// The header of a 32-bit top-down true-colour bitmap (top row first, no colour table), for
// sections to draw into and for GetDIBits.
BITMAPINFO TrueColourInfo(int width, int height);

// The screen's pixels in rect (screen co-ordinates) as 0x00RRGGBB, top row first.
std::vector<uint32_t> CaptureScreen(const RECT& rect);
// A window's client area on the screen.
std::vector<uint32_t> CaptureClient(HWND window, RECT* rectOnScreen = nullptr);
// Writes pixels as a 24-bit .bmp file; false when it cannot be written.
bool SaveBitmap(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

inline uint32_t Rgb(COLORREF colour)
{
    return GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}
