// Creating a directory path level by level, with the user's consent and errors in boxes.
#pragma once

// Creates every missing level of path. ask: ask once, naming the first missing level;
// showErrors: report an invalid path or a failed creation in a box. Returns 1 when the whole
// path exists, 2 when it is invalid or could not be created, 7 when the user declined.
int CreateDirectoryPath(const char* path, bool ask, bool showErrors);
