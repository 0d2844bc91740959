# Checks each shipped program: PE format FORMAT, Windows GUI subsystem, and an import table
# naming only DLLs that Windows itself provides. The programs link no C runtime, so
# msvcrt.dll, which the first Windows 95 release lacks, is refused. For i686, the build that
# ships, also the 4.0 subsystem version, every imported function (each must be on the list
# below of functions that the first Windows 95 release's DLLs export), every instruction (each
# must be one a 386 with a 387 has), and no symbol table or debugging sections; it prints each
# program's size.
#   cmake -DOBJDUMP=... -DFORMAT=pei-i386 -DFILES="a.exe;b.bin" -P CheckShippedImage.cmake
cmake_minimum_required(VERSION 3.25)

set(SYSTEM_DLLS KERNEL32.DLL USER32.DLL GDI32.DLL ADVAPI32.DLL SHELL32.DLL OLE32.DLL
                COMCTL32.DLL VERSION.DLL)

# What the programs import today, each checked to be in the first release (4.00.950). A call
# of anything else stops here until it has been checked too and added: the system headers
# declare many functions of later releases whatever the Windows version the build names.
set(WINDOWS95_KERNEL32
  CloseHandle CompareFileTime CopyFileA CreateDirectoryA CreateEventA CreateFileA
  CreateProcessA CreateThread DeleteCriticalSection DeleteFileA DosDateTimeToFileTime
  EnterCriticalSection ExitProcess FileTimeToDosDateTime FileTimeToLocalFileTime FindClose
  FindFirstFileA FindNextFileA FindResourceA FreeLibrary FreeResource GetCommandLineA
  GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceA
  GetDriveTypeA GetExitCodeThread GetFileAttributesA GetFileSize GetFullPathNameA GetLastError
  GetModuleFileNameA GetModuleHandleA GetProcAddress GetProcessHeap GetShortPathNameA GetStartupInfoA
  GetSystemDirectoryA GetSystemTime GetSystemTimeAsFileTime GetThreadContext GetTickCount
  GetVersionExA GetWindowsDirectoryA HeapAlloc HeapCreate HeapDestroy HeapFree HeapReAlloc
  InitializeCriticalSection IsBadHugeReadPtr LeaveCriticalSection LoadLibraryA LoadResource
  LocalFileTimeToFileTime LockResource MoveFileA MultiByteToWideChar ReadFile
  RemoveDirectoryA ResetEvent SetEndOfFile SetErrorMode SetEvent SetFileAttributesA
  SetFilePointer SetFileTime SetThreadPriority SetUnhandledExceptionFilter Sleep
  TerminateThread TlsAlloc TlsGetValue TlsSetValue VirtualQueryEx WaitForMultipleObjects
  WaitForSingleObject WriteFile lstrcpyA)
set(WINDOWS95_USER32
  AdjustWindowRectEx BeginPaint CallWindowProcA CheckDlgButton CreateDialogParamA
  CreateWindowExA DefWindowProcA DestroyIcon DestroyWindow DialogBoxParamA DispatchMessageA
  DrawIcon DrawTextA EnableMenuItem EnableWindow EndDialog EndPaint EnumThreadWindows
  ExitWindowsEx FillRect GetActiveWindow GetClassInfoA GetClassNameA GetClientRect GetDC
  GetDlgCtrlID GetDlgItem GetDlgItemTextA GetMessageA GetParent GetSysColor GetSystemMenu
  GetSystemMetrics GetWindowLongA GetWindowRect GetWindowTextA GetWindowThreadProcessId
  InflateRect InvalidateRect IsDialogMessageA IsDlgButtonChecked IsWindow IsWindowEnabled
  IsWindowVisible LoadBitmapA
  LoadCursorA LoadIconA LoadStringA MapWindowPoints MessageBeep MessageBoxA MsgWaitForMultipleObjects PeekMessageA
  PostMessageA PostQuitMessage RegisterClassA ReleaseDC SendDlgItemMessageA SendMessageA
  SetCursor SetDlgItemTextA SetFocus SetRect SetWindowLongA SetWindowPos SetWindowTextA
  ShowWindow TranslateMessage UpdateWindow WaitForInputIdle wsprintfA wvsprintfA)
set(WINDOWS95_GDI32
  BitBlt CreateCompatibleBitmap CreateCompatibleDC CreateFontA CreatePalette CreatePen
  CreateSolidBrush DeleteDC DeleteObject GetDeviceCaps GetNearestPaletteIndex GetStockObject
  GetSystemPaletteEntries GetTextExtentExPointA GetTextExtentPoint32A LineTo MoveToEx
  RealizePalette SelectObject SelectPalette SetBkMode SetStretchBltMode SetTextColor
  StretchDIBits)
set(WINDOWS95_ADVAPI32
  RegCloseKey RegCreateKeyExA RegDeleteKeyA RegDeleteValueA RegEnumKeyA RegEnumKeyExA
  RegEnumValueA RegOpenKeyExA RegQueryInfoKeyA RegQueryValueExA RegSetValueExA)
set(WINDOWS95_SHELL32
  ExtractIconA SHBrowseForFolderA SHGetPathFromIDListA SHGetSpecialFolderLocation
  ShellExecuteExA)
set(WINDOWS95_OLE32 CoCreateInstance CoGetMalloc CoInitialize CoUninitialize)
set(WINDOWS95_COMCTL32 InitCommonControls PropertySheetA)
set(WINDOWS95_VERSION GetFileVersionInfoA GetFileVersionInfoSizeA VerQueryValueA)

# Instructions that Windows 95's slowest processors, a 386DX with a 387, lack (an
# invalid-opcode fault there): the 486's (cmpxchg, xadd, bswap, invd, wbinvd, invlpg), the
# Pentium's and Pentium Pro's (cmpxchg8b, rdtsc, rdmsr, wrmsr, rsm, cpuid, cmov, fcmov,
# fcomi, fucomi, sysenter, sysexit, the long nop 0F 1F), and every MMX, 3DNow! and SSE
# instruction: those that name an MMX or XMM register are caught by the register, the rest
# (fences, prefetches, non-temporal stores, the state saves, emms) by name. ud2 stays
# allowed: it is meant to fault, and does so on a 386 as well.
set(NOT_ON_386
  "cmpxchg[a-z0-9]*|xadd[a-z]?|bswap[a-z]?|invd|wbinvd|invlpg[a-z]?"
  "rdtscp?|rdmsr|wrmsr|rdpmc|rsm|cpuid|sysenter|sysexit|syscall|sysret[a-z]?"
  "cmov[a-z]+|fcmov[a-z]+|fu?comip?|nop[wl]|ud1"
  "emms|femms|prefetch[a-z0-9]*|[lsm]fence|clflush[a-z]*|movnti|maskmovq|pause"
  "fxsave|fxrstor|xsave[a-z]*|xrstor[a-z]*|[ls]dmxcsr|fisttp[a-z]*"
  "popcnt|lzcnt|tzcnt|movbe|crc32[a-z]?|rdrand|rdseed|endbr32|pf[a-z0-9]+")
string(JOIN "|" NOT_ON_386 ${NOT_ON_386})

# The instructions of FILE that a 386 with a 387 lacks, one "address: instruction" per line
# (empty when there are none).
function(instructions_not_on_386 out file)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
                  OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file}: objdump -d failed")
  endif()
  # "  401000:\tmnemonic operands"; prefixes such as lock, rep or data16 come before the
  # mnemonic, which ends in a blank or the line's end.
  string(REGEX MATCHALL
         "[0-9a-f]+:\t((lock|rep[a-z]*|data16|addr16|cs|ds|es|fs|gs|ss) +)*(${NOT_ON_386})( [^\n]*\n|\n)|[0-9a-f]+:\t[^\n]*%x?mm[0-9][^\n]*"
         found "${code}")
  string(REPLACE "\t" " " found "${found}")
  string(REPLACE "\n" "" found "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file}: objdump failed")
  endif()
  if(NOT dump MATCHES "file format ${FORMAT}\n")
    message(FATAL_ERROR "${file}: not ${FORMAT}")
  endif()
  if(NOT dump MATCHES "Subsystem[ \t]+00000002")
    message(FATAL_ERROR "${file}: not a Windows GUI program")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  if(names STREQUAL "")
    message(FATAL_ERROR "${file}: no import table found")
  endif()
  foreach(entry IN LISTS names)
    string(REPLACE "DLL Name: " "" dll "${entry}")
    string(TOUPPER "${dll}" dll)
    if(NOT dll IN_LIST SYSTEM_DLLS)
      message(FATAL_ERROR "${file}: imports ${dll}, which is not a system DLL of Windows 95")
    endif()
  endforeach()
  if(FORMAT STREQUAL "pei-i386")
    if(NOT dump MATCHES "MajorSubsystemVersion[ \t]+4\n")
      message(FATAL_ERROR "${file}: subsystem version above 4.0; Windows 95 would refuse it")
    endif()
    # One block per DLL: its name, a heading line, then one line per function
    # ("<tab>address<tab> hint  name").
    string(REGEX MATCHALL "DLL Name: [^\n]+\n\tvma:[^\n]*\n(\t[0-9a-f]+\t[^\n]*\n)*" blocks
           "${dump}")
    set(checked 0)
    foreach(block IN LISTS blocks)
      string(REGEX MATCH "DLL Name: ([^\n.]+)" _ "${block}")
      string(TOUPPER "${CMAKE_MATCH_1}" dll)
      string(REGEX MATCHALL "\t[0-9a-f]+\t *[0-9]+ +[^\n]+" lines "${block}")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "\t[0-9a-f]+\t *[0-9]+ +" "" function "${line}")
        if(NOT function IN_LIST WINDOWS95_${dll})
          message(FATAL_ERROR "${file}: imports ${dll}.DLL ${function}, not checked to be in "
                              "the first Windows 95 release (the list in ${CMAKE_CURRENT_LIST_FILE})")
        endif()
        math(EXPR checked "${checked} + 1")
      endforeach()
    endforeach()
    if(checked EQUAL 0)
      message(FATAL_ERROR "${file}: no imported functions found")
    endif()

    instructions_not_on_386(found ${file})
    if(NOT found STREQUAL "")
      list(LENGTH found count)
      list(JOIN found "\n  " lines)
      message(FATAL_ERROR "${file}: ${count} instructions that a 386 lacks "
                          "(Windows 95 runs on a 386DX):\n  ${lines}")
    endif()

    # What ships is what the user's disk holds: no symbols, no debugging sections, no
    # unwinding tables (the product uses no exceptions). The build keeps the symbols beside
    # it (symbols/ in the build tree).
    execute_process(COMMAND ${OBJDUMP} -h ${file} OUTPUT_VARIABLE sections)
    # (A stripped image keeps only the first 8 characters of a longer name: ".eh_fram".)
    string(REGEX MATCHALL " (\\.debug_[a-z_]*|\\.eh_fram[a-z]*|/[0-9]+) " extra "${sections}")
    if(NOT extra STREQUAL "")
      message(FATAL_ERROR "${file}: holds sections the program does not need:${extra}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -f ${file} OUTPUT_VARIABLE header)
    if(header MATCHES "HAS_SYMS|HAS_DEBUG|HAS_LINENO")
      message(FATAL_ERROR "${file}: holds a symbol table or line numbers")
    endif()
  endif()
  file(SIZE ${file} size)
  get_filename_component(name ${file} NAME)
  message(STATUS "${file}: ${FORMAT}, GUI, imports ${names}")
  message(STATUS "${name}: ${size} bytes")
endforeach()
