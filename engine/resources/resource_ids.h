// Resource ids of the setup engine, shared by its .rc files and its code. Plain #defines: the
// resource compiler reads this header too.
#pragma once

// ---- Strings -------------------------------------------------------------------------------

// Captions of the message boxes' buttons (at most 19 characters each).
#define IDS_BUTTON_OK 1
#define IDS_BUTTON_CANCEL 2
#define IDS_BUTTON_YES 3
#define IDS_BUTTON_NO 4
#define IDS_BUTTON_RETRY 5
#define IDS_BUTTON_OVERWRITE 6
#define IDS_BUTTON_APPEND 7
#define IDS_BUTTON_CONTINUE 8
#define IDS_BUTTON_ABORT 9
#define IDS_BUTTON_IGNORE 10

// Start-up and the background window.
#define IDS_WINDOW_NAME 100            // "Norvo Setup Program"
#define IDS_COMPONENTS_RUNNING 101
#define IDS_ERROR_STARTING_SETUP 102
#define IDS_INCOMPATIBLE_WINDOWS 103
#define IDS_WINDOWS_TOO_OLD 104
#define IDS_ERROR_READING_DISK 105

// The progress window's Cancel question.
#define IDS_CONFIRM_CANCEL 10001

// The archive reader's disk and volume messages.
#define IDS_INVALID_INSTALL_FILE 15001
#define IDS_WRONG_FILE_VERSION 15003
#define IDS_INSTALL_FILE_CORRUPTED 15004
#define IDS_FILE_NOT_FOUND 15006       // %f: the volume's file name
#define IDS_WRONG_DISK_NUMBER 15008
#define IDS_DRIVE_NOT_READY 15012      // %s: the source drive
#define IDS_INSERT_DISK 15030          // %ld1: disk number, %s2: drive

// User-interface kit.
#define IDS_UNKNOWN 20000              // default product name
#define IDS_INVALID_DIRECTORY 20005    // %f
#define IDS_CREATE_DIRECTORY 20006     // %f
#define IDS_CANNOT_CREATE_DIRECTORY 20007 // %f
#define IDS_APP_TITLE 20016            // caption of every message box

// System snapshot.
#define IDS_ANALYZING_FILE_SYSTEM 20401
#define IDS_FILE_TABLE_ERROR 20402
#define IDS_PATH_TOO_LONG 20403
#define IDS_STORE_CREATE_ERROR 20404   // %f: CHMSYSST.DAT's full path
#define IDS_STORE_READ_ERROR 20405     // %s: the start-up file's name
#define IDS_STORE_WRITE_ERROR 20406    // %f: CHMSYSST.DAT's full path
#define IDS_STORE_SYSTEM_FILES 20407
#define IDS_STORE_REGISTRY 20408
#define IDS_STORE_FILE_LIST 20409

// Change records: error boxes and reports of their Apply step.
#define IDS_CHANGE_CAPTION 20410              // "Setup"
#define IDS_CHANGE_KEY_ERROR 20411            // %s action, %s path
#define IDS_CHANGE_VALUE_ERROR 20412          // %s action, %s value, %s path
#define IDS_CHANGE_REGISTRY_ERROR_REPORT 20413 // %s action, %s Key/Value, %s path
#define IDS_CHANGE_REGISTRY_REPORT 20414      // %s Created/Deleted/Restored, %s Key/Value, %s
#define IDS_CHANGE_OPENING 20415
#define IDS_CHANGE_CREATING 20416
#define IDS_CHANGE_DELETING 20417
#define IDS_CHANGE_WRITING 20418
#define IDS_CHANGE_RESTORING 20419
#define IDS_CHANGE_CREATED 20420              // ends with a blank
#define IDS_CHANGE_DELETED 20421              // ends with a blank
#define IDS_CHANGE_RESTORED 20422             // ends with a blank
#define IDS_CHANGE_KEY 20423
#define IDS_CHANGE_VALUE 20424
#define IDS_CHANGE_FILE_ERROR 20425           // %s action, %s file/directory, %f path
#define IDS_CHANGE_FILE_ERROR_REPORT 20426    // %s action, %s file/directory, %s path
#define IDS_CHANGE_FILE 20427
#define IDS_CHANGE_DIRECTORY 20428
#define IDS_CHANGE_FILE_REPORT 20429          // "file ", ends with a blank
#define IDS_CHANGE_DIRECTORY_REPORT 20430     // "directory ", ends with a blank
#define IDS_CHANGE_SECTION_CREATED 20431      // %s section name
#define IDS_CHANGE_SECTION 20432
#define IDS_CHANGE_SECTION_DELETED 20433
#define IDS_CHANGE_LINE_REPORT 20434          // %s Inserted/Deleted, %s indent, %s line
#define IDS_CHANGE_INSERTED 20435
#define IDS_CHANGE_LINE_DELETED 20436
#define IDS_CHANGE_VALUE_NOT_SET 20437
#define IDS_CHANGE_DEFAULT_VALUE 20438

// Free space of the destination drives.
#define IDS_DRIVE_NOT_READY_CONTINUE 23000 // %c: drive letter
#define IDS_NOT_ENOUGH_SPACE 23001         // %c1 drive, %s2 free KB, %s3 needed KB

// Placement of files.
#define IDS_REPLACEMENT_PATH_TOO_LONG 23010 // %f: the file in use

// Installation sequence.
#define IDS_CREATING_SNAPSHOT 24000
#define IDS_INSTALLING 24100               // %s: the product's title
#define IDS_INSTALL_CANCELLED 24101
#define IDS_INSTALL_FAILED 24102
#define IDS_SNAPSHOT_FAILED 24103
#define IDS_UNINSTALL_NAME 24110
#define IDS_UNINSTALL_PROGRAM 24111
#define IDS_PROGRAMS_SUBFOLDER 24112       // ends with a backslash
#define IDS_LINK_NORVO 24113
#define IDS_FILE_NORVO 24114
#define IDS_LINK_AGENT 24115
#define IDS_FILE_AGENT 24116
#define IDS_LINK_HALT_KEEPER 24117
#define IDS_FILE_HALT_KEEPER 24118
#define IDS_LINK_RESCUE_KIT 24119
#define IDS_FILE_RESCUE_KIT 24120
#define IDS_LINK_HELPDESK 24121
#define IDS_FILE_HELPDESK 24122
#define IDS_LINK_HELP 24123
#define IDS_FILE_HELP 24124
#define IDS_LINK_README 24125
#define IDS_FILE_README 24126
#define IDS_DEFAULT_SUBFOLDER 24130        // ends with a backslash

// Wizard.
#define IDS_NAME_REQUIRED 24202
#define IDS_SYSTEM_FOLDER_REFUSED 24203
#define IDS_DRIVE_NOT_FIXED 24204
#define IDS_PATH_NOT_VALID 24205
#define IDS_SELECT_FOLDER 24206
#define IDS_UNKNOWN_USER 24210
#define IDS_RESTART_FAILED 24220

// Crash handler: error kinds are 31200 + kind.
#define IDS_ERROR_KIND_BASE 31200
#define IDS_OUT_OF_MEMORY 31201
#define IDS_INVALID_POINTER 31202
#define IDS_DIVIDE_BY_ZERO 31203
#define IDS_RANGE_ERROR 31204
#define IDS_INT_OVERFLOW 31205
#define IDS_INVALID_OPERATION 31206
#define IDS_ZERO_DIVIDE 31207
#define IDS_FLOAT_OVERFLOW 31208
#define IDS_FLOAT_UNDERFLOW 31209
#define IDS_INVALID_CAST 31210
#define IDS_ACCESS_VIOLATION 31211         // %s1 Read/Write access, %08lX2 address
#define IDS_PRIVILEGED_INSTRUCTION 31212
#define IDS_CONTROL_C 31213
#define IDS_STACK_OVERFLOW 31214
#define IDS_VARIANT_ERROR_FIRST 31215      // 31215 to 31220
#define IDS_VARIANT_ERROR_LAST 31220
#define IDS_ILLEGAL_INSTRUCTION 31221
#define IDS_IN_PAGE_ERROR 31222
#define IDS_EXTERNAL_EXCEPTION 31223
#define IDS_ERROR_KIND_UNKNOWN 31250
#define IDS_READ_ACCESS 31251
#define IDS_WRITE_ACCESS 31252
#define IDS_FAULT_DESCRIPTION 31253        // %s1 .. %08lX5
#define IDS_FATAL_OUT_OF_MEMORY 31254
#define IDS_FATAL_ERROR 31255
#define IDS_REGISTERS 31256
#define IDS_EXCEPTION_INFORMATION 31257
#define IDS_DUMP_ERROR 31258
#define IDS_DUMP_ERROR_CAPTION 31259
#define IDS_DUMP_CREATED 31260             // %s: the dump's full path
#define IDS_DUMP_CREATED_CAPTION 31261
// The x86_64 build's forms of 31211, 31253 and 31256: addresses of 16 hex digits and the
// 64-bit registers, which %08lX cannot show; the values arrive as ready hex text (%s).
#define IDS_ACCESS_VIOLATION_WIDE 31264  // %s1 Read/Write access, %s2 address
#define IDS_FAULT_DESCRIPTION_WIDE 31265 // as 31253, %s4 and %s5 the addresses
#define IDS_REGISTERS_WIDE 31266         // as 31256, the R.. registers as %s

// ---- Dialogs -------------------------------------------------------------------------------

// Wizard pages. Every page has the side picture control.
#define IDD_PAGE_WELCOME 1
#define IDD_PAGE_USER 2
#define IDD_PAGE_FOLDER 3
#define IDD_PAGE_COMPLETE 4
#define IDD_PAGE_RESTART 10
#define IDC_PAGE_PICTURE 250
#define IDC_WELCOME_TEXT1 103
#define IDC_WELCOME_TEXT2 104
#define IDC_WELCOME_TEXT3 105
#define IDC_USER_NAME 201
#define IDC_USER_COMPANY 202
#define IDC_FOLDER_EDIT 201
#define IDC_FOLDER_BROWSE 202
#define IDC_COMPLETE_README 201
#define IDC_COMPLETE_RUN 202

// Message boxes: +2 for the large form, +1 for the system-modal one.
#define IDD_MESSAGE_BOX 21
#define IDD_MESSAGE_BOX_SYSMODAL 22
#define IDD_MESSAGE_BOX_LARGE 23
#define IDD_MESSAGE_BOX_LARGE_SYSMODAL 24
#define IDC_BOX_TEXT 100
#define IDC_BOX_ICON 101
#define IDC_BOX_PLACEHOLDER 1

// Progress window "Please wait...".
#define IDD_PROGRESS 10001
#define IDC_PROGRESS_TITLE 7009
#define IDC_PROGRESS_TEXT 7010
#define IDC_PROGRESS_BAR 7011
#define IDC_PROGRESS_CANCEL 2

// Crash handler: the internal-error dialog and the dump description.
#define IDD_FAULT 10180
#define IDC_FAULT_TERMINATE 100
#define IDC_FAULT_DESCRIPTION 101
#define IDC_FAULT_DETAILS 102
#define IDC_FAULT_SAVE_DUMP 103
#define IDC_FAULT_DUMP_NOTE 104
#define IDD_DUMP_COMMENT 10181
#define IDC_DUMP_COMMENT 101

// ---- Bitmaps (8-bit run-length encoded, 256 colours; the title 1-bit) -----------------------
#define IDB_SIDE_PICTURE 1    // 122 x 180
#define IDB_TITLE 2           // 530 x 100, monochrome
#define IDB_BACKGROUND 3      // 640 x 480
#define IDB_SLIDE_COPYING 500 // 504 x 173
#define IDB_SLIDE_SNAPSHOT 520

// Icon groups are named: "APPICON", "QUESTION", "EXCLAMATION", "INFORMATION", "STOP".
