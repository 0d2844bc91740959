// Path cases shared by the tests of the cut rules and of their device-context form: the
// widths are in characters, each one pixel wide in the former.
#pragma once

struct FitCase {
    const char* text;
    int width;
    const char* expected;
};

// Every character one pixel wide, so "..." is 3 pixels.
static const FitCase kPathCases[] = {
    {"C:\\Program Files\\Ostrand Norvo\\NORVO.FIT", 40, "C:\\Program Files\\Ostrand Norvo\\NORVO.FIT"},
    {"C:\\Program Files\\Ostrand Norvo\\NORVO.FIT", 30, "C:\\Program Files\\...\\NORVO.FIT"},
    {"C:\\Program Files\\Ostrand Norvo\\NORVO.FIT", 20, "C:\\Prog...\\NORVO.FIT"},
    {"C:\\Program Files\\Ostrand Norvo\\NORVO.FIT", 12, "C:\\...\\..."},
    {"C:\\Program Files\\Ostrand Norvo\\NORVO.FIT", 8, "C:\\..."}, // no room for the name
    {"\\\\SERVER\\SHARE\\DIR\\FILE.TXT", 14, "\\\\...\\FILE.TXT"},
    {"C:\\ABCDEFGH\\X.TXT", 15, "C:\\ABC...\\X.TXT"},
    {"NOBACKSLASHATALL.TXT", 10, "NOBACK..."},
    {"NOBACKSLASHATALL.TXT", 20, "NOBACKSLASHATALL.TXT"}, // fits, no backslash needed
    // The last backslash among the first p + 3 characters: cut at the end like plain text.
    {"C:\\AB\\LONGFILENAME.TXT", 10, "C:\\AB\\..."},
    {"C:\\LONGFILENAME.TXT", 10, "C:\\LON..."},
    // Without a protected prefix the walk back may reach the first character.
    {"DIR\\SUB\\FILE.TXT", 12, "...\\FILE.TXT"},
    {"C:\\DIR\\", 5, "C:\\..."},    // ends with its backslash: no name to keep
    {"", 0, ""},
};

