// Dialog 10181 "Save Debug Information": the user's description of the fault.
#pragma once

#include <windows.h>

// comment receives DumpCommentSize bytes. True for OK, false for Cancel (or a dialog that
// could not be shown); the text typed so far is taken either way.
bool AskDumpComment(HWND owner, char* comment);
