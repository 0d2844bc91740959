// Fitting texts and paths to a device context's width, and the %f placeholders of messages.

#include "pathtext.h"

#include "fitting.h"
#include "support/memory.h"
#include "support/paths.h"
#include "support/strings.h"

// Texts are measured here in a device context and handed to the portable cut rules of fitting.h,
// which see only widths. FitTextToWidth and FitPathToWidth differ just in the rule they pass to
// MeasureAndCut. SetPathText fits a copy of a path to a control, and ExpandPathPlaceholders fits
// each path of a list before inserting it into a message. The result of the latter is still a
// format string, meant to be formatted afterwards.
typedef void (*CutRule)(char* text, const int* extents, int width, int ellipsis);

// Measures the text once in dc (the screen's when null) and applies the rule.
static char* MeasureAndCut(HDC dc, char* text, int width, CutRule rule)
{
    // Set only when the context is obtained here, so a caller's own dc is never released.
    HDC screen = nullptr;
    if (dc == nullptr)
        dc = screen = GetDC(nullptr);
    int length = (int)StrLength(text);
    int local[64];
    // Up to 64 characters are measured on the stack; 65 or more take one heap entry each.
    int* extents = length <= 64 ? local : (int*)HeapAllocate(sizeof(int) * length);
    SIZE whole, dots;
    // With no fit count requested, the 0 limit is ignored and every extent is filled. An empty
    // text skips measuring, as the rules read no extents for it; if measuring fails, the text
    // stays uncut.
    if (length == 0
        || (GetTextExtentExPointA(dc, text, length, 0, nullptr, extents, &whole)
            && GetTextExtentPoint32A(dc, "...", 3, &dots)))
        rule(text, extents, width, length == 0 ? 0 : dots.cx);
    if (extents != local)
        HeapRelease(extents);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return text;
}

char* FitTextToWidth(HDC dc, char* text, int width)
{
    return MeasureAndCut(dc, text, width, CutTextToWidth);
}

char* FitPathToWidth(HDC dc, int width, char* path)
{
    return MeasureAndCut(dc, path, width, CutPathToWidth);
}

bool SetPathText(HWND control, const char* text)
{
    // No control (a dialog without that item): there is no width to fit to and nothing to set.
    RECT client;
    if (control == nullptr || !GetClientRect(control, &client))
        return false;
    char fitted[MaxPath];
    StrCopyMax(fitted, text, MaxPath - 1);
    HDC dc = GetDC(control);
    // A fresh context holds the system font, which is also what a null answer to WM_GETFONT means,
    // so only a real font is selected.
    HGDIOBJ font = (HGDIOBJ)SendMessageA(control, WM_GETFONT, 0, 0);
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    FitPathToWidth(dc, client.right - client.left, fitted);
    if (previous != nullptr)
        SelectObject(dc, previous);
    ReleaseDC(control, dc);

    char current[MaxPath];
    // Keeps the comparison valid when the control has no text to give.
    current[0] = 0;
    GetWindowTextA(control, current, sizeof(current));
    // The control holds the fitted text, so that is what is compared; skipping an equal one avoids
    // a needless repaint.
    if (StrCompare(current, fitted) == 0)
        return false;
    SetWindowTextA(control, fitted);
    return true;
}

void SetDlgItemPathText(HWND dialog, int controlId, const char* text)
{
    SetPathText(GetDlgItem(dialog, controlId), text);
}

// Appends count characters of source to the result, which never holds more than its limit.
static void AppendBounded(char* result, size_t* length, const char* source, size_t count)
{
    // The length never passes the limit, so the subtraction cannot wrap: at 1020 of 1023, a
    // request for 10 characters is cut to 3.
    const size_t limit = MaxMessageText - 1;
    if (*length + count > limit)
        count = limit - *length;
    CopyCount(result + *length, source, count, count + 1);
    *length += count;
}

char* ExpandPathPlaceholders(MessageRef message, const char* pathList, int width, HWND owner)
{
    char* loaded = nullptr;
    const char* text = message;
    if (IsTextId(message)) {
        loaded = (char*)GeneralAllocate(MaxMessageText);
        text = LoadText(IdOfText(message), loaded, MaxMessageText);
    }
    char* result = (char*)GeneralAllocate(MaxMessageText);
    result[0] = 0;
    size_t length = 0;

    const char* position = text;
    const char* path = pathList;
    for (;;) {
        const char* placeholder = StrFindStr(position, "%f");
        if (placeholder == nullptr)
            placeholder = StrFindStr(position, "%F");
        // A %F counts only after the last %f; one standing before a %f is copied as plain text.
        if (placeholder == nullptr)
            break;
        char fitted[MaxPath];
        StrCopyMax(fitted, path, MaxPath - 1);
        // Steps over the terminating zero to the next path. The end of the list is not tested, so
        // it must hold one string per placeholder.
        path += StrLength(path) + 1;

        AppendBounded(result, &length, position, placeholder - position);
        HDC dc = GetDC(owner);
        HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
        FitPathToWidth(dc, width, fitted);
        SelectObject(dc, previous);
        ReleaseDC(owner, dc);
        // Doubling comes after fitting, so the extra signs do not use up width: "50%" goes in as
        // "50%%" and formatting turns it back.
        for (const char* c = fitted; *c != 0; c++) {
            AppendBounded(result, &length, c, 1);
            if (*c == '%')
                AppendBounded(result, &length, c, 1);
        }
        position = placeholder + 2;
    }
    // The text after the last placeholder, or the whole message when it has none.
    AppendBounded(result, &length, position, StrLength(position));

    GeneralRelease(loaded);
    return result;
}
