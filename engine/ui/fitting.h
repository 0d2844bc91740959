// Shortening texts and paths to a pixel width, on measured character extents: no device
// context here, so the rules can be checked with any widths.
#pragma once

// extents[i] is the width of the first i + 1 characters of the text (one entry per
// character); ellipsis is the width of "...". Both cut in place and never lengthen the text.

// Cuts the end of the text and puts "..." there; a text under 3 characters is only cut.
void CutTextToWidth(char* text, const int* extents, int width, int ellipsis);

// Replaces a middle part of the path by "...", keeping its drive ("C:\") or "\\" prefix and
// as much of the name after the last backslash as it can.
void CutPathToWidth(char* path, const int* extents, int width, int ellipsis);
