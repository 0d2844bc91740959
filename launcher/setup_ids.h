// Resource ids of the launcher, shared by setup.rc and setup.cpp.
#pragma once

#define IDS_NT_REFUSED 100        // "Norvo does not yet support Windows NT, Setup aborted."
#define IDS_NT_REFUSED_CAPTION 101
#define IDS_NO_ENGINE 102         // "Can not find file KOVRIN.BIN. Setup aborted."
#define IDS_NO_ENGINE_CAPTION 103

#define IDD_BEGINNING 1           // "Beginning Installation..." box
#define IDC_BEGINNING_TEXT 101
#define IDC_PRODUCT_TEXT 102
