// The wizard's user and folder pages on the test display, made from the engine's own page
// templates: the proposed owner, the name rule, and every refusal of the folder check.

#include <gtest/gtest.h>

#include <windows.h>

#include <prsht.h>

#include <string.h>
#include <string>
#include <vector>

#include "app/engine_main.h"
#include "app/wizard_pages.h"
#include "dialog_driver.h"
#include "app/engine_archive.h"
#include "resources/resource_ids.h"
#include "support/strings.h"
#include "system/setup_state.h"
#include "testbed.h"
#include "ui/kit.h"

namespace {

// Drives the user, restart and folder pages with their real dialog procedures and checks what they
// show, store and refuse. Page makes the dialog, Notify plays the property sheet's part, and
// BoxAnswerer replies to message boxes that would otherwise block the call under test. Results
// come back through the engine's globals (UserName, UserCompany, TargetDir, SetupArchive), so the
// tests set these before the step that reads them. Changes that reach outside the process or the
// scratch folder, such as the registered owner and a folder under Windows, are undone by
// destructors or TearDown.
const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A page of the engine's templates with its real procedure, in a plain window that stands
// in for the property sheet.
class Page {
public:
    // A constructor cannot use ASSERT, so a failed creation leaves window null and each test
    // checks it before going on.
    Page(UINT templateId, DLGPROC procedure)
    {
        host_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                    host_, procedure, 0);
        // Enables and shows the dialog here, whatever state its template gives it, because no
        // property sheet is present to do so.
        if (window != nullptr) {
            EnableWindow(window, TRUE);
            ShowWindow(window, SW_SHOW);
        }
    }
    // Destroying the host takes the page down with it, so the page needs no call of its own.
    ~Page() { DestroyWindow(host_); }
    // A copy would destroy the same host window twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    HWND window = nullptr;

private:
    HWND host_;
};

// Sends the page a property sheet notification; returns its DWLP_MSGRESULT when it handled it.
LONG_PTR Notify(HWND page, UINT code)
{
    // The result 0 is ambiguous: it means either that the page did not handle the notification or
    // that it handled it and agreed. A page that refuses PSN_WIZNEXT stores -1, which keeps the
    // wizard where it is.
    NMHDR header = {};
    header.hwndFrom = GetParent(page);
    header.code = code;
    // Cleared first, so that a result left by an earlier notification cannot be taken for this
    // one's.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    if (!SendMessageA(page, WM_NOTIFY, 0, (LPARAM)&header))
        return 0;
    return GetWindowLongPtrA(page, DWLP_MSGRESULT);
}

// Answers every box the code under test shows: the question whether to create a folder
// with `answer`, anything else with OK. Collects the boxes' texts.
class BoxAnswerer {
public:
    // Must be alive before the call that shows boxes, since that call does not return until they
    // are answered. Tests that need the texts later copy them out before the scope ends.
    explicit BoxAnswerer(int answer = IDYES)
        : driver_([this, answer](HWND box, int tick) {
              // The driver calls back repeatedly for one box; acting on the first tick alone
              // records each text once and clicks once.
              if (tick != 0)
                  return;
              texts.push_back(ItemText(box, IDC_BOX_TEXT));
              // The buttons tell the boxes apart: a Yes/No question has a control with the id
              // IDYES or IDNO, while a plain message has neither and gets OK.
              Click(box, GetDlgItem(box, answer) != nullptr ? answer : IDOK);
          })
    {
    }
    // Declared before driver_, so it is built before the callback can run and destroyed after the
    // driver is gone.
    std::vector<std::string> texts;

private:
    DialogDriver driver_;
};

// The values under Windows' own key, put back afterwards.
class RegisteredOwner {
public:
    // Remembers for both values whether they existed as well as their text, because an absent
    // value and an empty one must be restored differently.
    RegisteredOwner()
    {
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWindowsKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        saved_[0] = Read("RegisteredOwner", &had_[0]);
        saved_[1] = Read("RegisteredOrganization", &had_[1]);
    }
    // Runs also when an assertion leaves the test early, so the machine's owner is put back on
    // that path too.
    ~RegisteredOwner()
    {
        Set("RegisteredOwner", had_[0] ? saved_[0].c_str() : nullptr);
        Set("RegisteredOrganization", had_[1] ? saved_[1].c_str() : nullptr);
        RegCloseKey(key_);
    }
    // Null deletes the value, which is how a case expresses "no owner". The stored length counts
    // the terminating zero, as REG_SZ data should.
    void Set(const char* name, const char* value)
    {
        if (value == nullptr)
            RegDeleteValueA(key_, name);
        else
            RegSetValueExA(key_, name, 0, REG_SZ, (const BYTE*)value, lstrlenA(value) + 1);
    }

private:
    std::string Read(const char* name, bool* had)
    {
        char value[512] = "";
        DWORD size = sizeof(value);
        *had = RegQueryValueExA(key_, name, nullptr, nullptr, (BYTE*)value, &size)
            == ERROR_SUCCESS;
        return value;
    }
    HKEY key_ = nullptr;
    std::string saved_[2];
    bool had_[2] = {};
};

TEST(UserPage, ProposesTheRegisteredOwner)
{
    struct Case {
        const char* name;
        const char* owner; // null: no value
        const char* organization;
        const char* storedName;
        const char* storedCompany;
        const char* shownName;
        const char* shownCompany;
    };
    // Each value falls back on its own: in the last case the owner replaces the name while the
    // missing organization leaves "Earlier Firm". "Unknown user" appears only where both the
    // registry and the stored name have nothing.
    const Case cases[] = {
        {"owner wins over the stored name", "Registered Person", "Their Firm", "Earlier User",
         "Earlier Firm", "Registered Person", "Their Firm"},
        {"no owner: stored values stay", nullptr, nullptr, "Earlier User", "Earlier Firm",
         "Earlier User", "Earlier Firm"},
        {"company without a name", nullptr, nullptr, "", "Earlier Firm", "Unknown user",
         "Earlier Firm"},
        {"owner over the made-up name", "Registered Person", nullptr, "", "Earlier Firm",
         "Registered Person", "Earlier Firm"},
    };
    RegisteredOwner registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.Set("RegisteredOwner", c.owner);
        registry.Set("RegisteredOrganization", c.organization);
        // Registry and globals have to be ready before the page is made, as the fields are read
        // straight after its creation, with no notification sent.
        lstrcpyA(UserName, c.storedName);
        lstrcpyA(UserCompany, c.storedCompany);
        Page page(IDD_PAGE_USER, UserPageProc);
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(ItemText(page.window, IDC_USER_NAME), c.shownName);
        EXPECT_EQ(ItemText(page.window, IDC_USER_COMPANY), c.shownCompany);
    }
}

TEST(UserPage, NextNeedsANameAndKeepsLeadingSpaces)
{
    struct Case {
        const char* name;
        const char* company;
        bool accepted;
        const char* storedName;
        const char* storedCompany;
    };
    // Only trailing spaces go: "  Ann Example  " is stored as "  Ann Example". A name of five
    // spaces therefore becomes empty and is refused, yet both fields are stored even then, as
    // "Firm" in the second case shows.
    const Case cases[] = {
        {"  Ann Example  ", " Firm  ", true, "  Ann Example", " Firm"},
        {"     ", "Firm", false, "", "Firm"},
        {"", "", false, "", ""},
    };
    RegisteredOwner registry;
    registry.Set("RegisteredOwner", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        Page page(IDD_PAGE_USER, UserPageProc);
        ASSERT_NE(page.window, nullptr);
        SetDlgItemTextA(page.window, IDC_USER_NAME, c.name);
        SetDlgItemTextA(page.window, IDC_USER_COMPANY, c.company);
        BoxAnswerer boxes;
        EXPECT_EQ(Notify(page.window, PSN_WIZNEXT), c.accepted ? 0 : -1);
        EXPECT_STREQ(UserName, c.storedName);
        EXPECT_STREQ(UserCompany, c.storedCompany);
        if (c.accepted) {
            EXPECT_TRUE(boxes.texts.empty());
        } else {
            EXPECT_EQ(boxes.texts, std::vector<std::string>{"A name is required."});
        }
    }
}

// Points this program's import of function from dll at replacement; returns the previous
// address, null when the program does not import it. The pages under test call the system
// through this program's import table, so a call the test bed must not make (a restart of
// the session) can be answered here instead.
void* ReplaceImport(const char* dll, const char* function, void* replacement)
{
    // In a loaded module the header offsets are relative to its base address, so every table is
    // found by adding base to it.
    BYTE* base = (BYTE*)GetModuleHandleA(nullptr);
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array has no count; an entry whose Name is 0 ends it.
    for (IMAGE_IMPORT_DESCRIPTOR* module = (IMAGE_IMPORT_DESCRIPTOR*)(base + imports.VirtualAddress);
         module->Name != 0; module++) {
        if (lstrcmpiA((const char*)(base + module->Name), dll) != 0)
            continue;
        // Two parallel arrays: the first still holds the imported names after loading, the second
        // holds the addresses the program calls through. They advance together, so a name found in
        // one gives the slot in the other.
        IMAGE_THUNK_DATA* name = (IMAGE_THUNK_DATA*)(base + module->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slot = (IMAGE_THUNK_DATA*)(base + module->FirstThunk);
        for (; name->u1.AddressOfData != 0; name++, slot++) {
            // The ordinal test has to come first: such an entry holds a number, and following it
            // as a name pointer would read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)
                || strcmp((const char*)((IMAGE_IMPORT_BY_NAME*)(base + name->u1.AddressOfData))->Name,
                          function) != 0)
                continue;
            DWORD protection;
            // The import table may be read-only once loaded, so the slot is opened for the write
            // and then given its former protection back.
            VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection);
            void* previous = (void*)slot->u1.Function;
            slot->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

struct RestartRequest {
    int calls = 0;
    UINT flags = 0;
    BOOL answer = FALSE;
};
RestartRequest g_restart;

BOOL WINAPI StandInExitWindowsEx(UINT flags, DWORD)
{
    g_restart.calls++;
    g_restart.flags = flags;
    // A refusal sets an error code as well, as the system function does when it fails.
    if (!g_restart.answer)
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return g_restart.answer;
}

// Finish on the restart page asks Windows to restart; when Windows refuses, the user is told
// that the replaced files wait for the next start.
TEST(RestartPage, FinishRestartsOrSaysWhyNot)
{
    // The address returned is kept so that the last line can put it back through the same
    // function.
    void* system = ReplaceImport("user32.dll", "ExitWindowsEx", (void*)StandInExitWindowsEx);
    ASSERT_NE(system, nullptr) << "the page calls ExitWindowsEx through this program's imports";
    struct Case {
        const char* name;
        BOOL restarts;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"restarted", TRUE, {}},
        {"refused", FALSE,
         {"Setup could not restart Windows.\nThe Norvo files that were in use will be replaced "
          "the next time you start your computer."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, otherwise the second case would count two calls.
        g_restart = RestartRequest();
        g_restart.answer = c.restarts;
        Page page(IDD_PAGE_RESTART, RestartPageProc);
        ASSERT_NE(page.window, nullptr);
        std::vector<std::string> texts;
        {
            BoxAnswerer boxes;
            Notify(page.window, PSN_WIZFINISH);
            texts = boxes.texts;
        }
        EXPECT_EQ(g_restart.calls, 1);
        // Compared for equality, so an added flag, such as one that forces programs to close,
        // would fail the test.
        EXPECT_EQ(g_restart.flags, (UINT)EWX_REBOOT);
        EXPECT_EQ(texts, c.boxes);
    }
    ReplaceImport("user32.dll", "ExitWindowsEx", system);
}

class FolderCheck : public testing::Test {
protected:
    void SetUp() override
    {
        archive_ = new EngineArchive();
        archive_->Directory = new ArchiveDirectory(4, 4); // nothing to place: room enough
        SetupArchive = archive_;
        ASSERT_NE(page_.window, nullptr);
        lstrcpyA(TargetDir, "unchanged");
    }
    void TearDown() override
    {
        SetupArchive = nullptr;
        Free(archive_);
        RemoveDirectoryA("C:\\windows\\norvo-test-apps");
    }

    ScratchDir scratch_;
    InstallArchive* archive_ = nullptr;
    Page page_{IDD_PAGE_FOLDER, FolderPageProc};
};

TEST_F(FolderCheck, AcceptsAndRefusesFolders)
{
    const std::string folder = scratch_.path() + "apps\\tool";
    const std::string existing = scratch_.path() + "there";
    ASSERT_TRUE(CreateDirectoryTree(existing));
    // Exactly 259 characters, the longest path that fits MAX_PATH with its terminating zero. The
    // added backslash makes 260 and the zero 261, one too many. With a scratch path of 30
    // characters, 229 are filled in.
    const std::string tooLong = scratch_.path() + std::string(259 - scratch_.path().size(), 'x');
    // A folder cannot be made below a file: the creation's own message, then the page's.
    ASSERT_TRUE(WriteTextFile(scratch_.path() + "blocked", "a file"));
    const std::string invalid = "The path entered is not valid.";
    const std::string notFixed = "The drive entered is not valid or is not fixed.";
    const std::string system = "You can not install Norvo to the Windows system directories.";

    struct Case {
        const char* name;
        std::string typed;
        int answer;                     // to the question whether to create the folder
        std::string accepted;           // TargetDir afterwards; empty: refused
        std::vector<std::string> boxes; // texts shown; "?" stands for the question, "!" for
                                        // the message that the folder cannot be made
    };
    // The system directories are refused in other spellings too: different case, a trailing dot, a
    // detour through "..", a forward slash. A folder merely below the Windows directory is
    // accepted, so a simple prefix comparison would not satisfy these cases.
    const Case cases[] = {
        {"spaces trimmed, backslash added", "  " + folder + "  ", IDYES, folder + "\\", {"?"}},
        {"existing folder, no question", existing + "\\", IDYES, existing + "\\", {}},
        {"declined to create", scratch_.path() + "declined", IDNO, "", {"?"}},
        {"only spaces", "   ", IDYES, "", {invalid}},
        {"Windows directory", "c:\\WINDOWS", IDYES, "", {system}},
        {"system directory", "C:\\windows\\system32\\", IDYES, "", {system}},
        {"Windows directory and a dot", "C:\\WINDOWS\\.", IDYES, "", {system}},
        {"system directory through its parent", "c:\\windows\\system32\\..\\system32", IDYES,
         "", {system}},
        {"system directory with a slash", "C:\\windows/system32", IDYES, "", {system}},
        {"below the Windows directory", "C:\\windows\\norvo-test-apps", IDYES,
         "C:\\windows\\norvo-test-apps\\", {"?"}},
        {"UNC path", "\\\\server\\share\\norvo", IDYES, "", {notFixed}},
        {"CD-ROM drive", "E:\\norvo", IDYES, "", {notFixed}},
        {"floppy drive", "A:\\norvo", IDYES, "", {notFixed}},
        {"mapped network drive", "N:\\norvo", IDYES, "", {notFixed}},
        {"no drive", "norvo", IDYES, "", {notFixed}},
        {"no room for the backslash", tooLong, IDYES, "", {invalid}},
        {"cannot be created", scratch_.path() + "blocked\\sub", IDYES, "", {"?", "!", invalid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again each time, because an accepted case overwrites it.
        lstrcpyA(TargetDir, "unchanged");
        SetDlgItemTextA(page_.window, IDC_FOLDER_EDIT, c.typed.c_str());
        bool accepted;
        std::vector<std::string> texts;
        {
            BoxAnswerer boxes(c.answer);
            accepted = CheckTargetFolder(GetDlgItem(page_.window, IDC_FOLDER_EDIT));
            texts = boxes.texts;
        }
        // The question and the creation message may vary with the path, so each is reduced to its
        // mark; other texts are compared whole.
        for (std::string& text : texts) {
            if (text.find("does not exist. Create it?") != std::string::npos)
                text = "?";
            else if (text.rfind("Can''t create directory ", 0) == 0)
                text = "!";
        }
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(accepted, !c.accepted.empty());
        EXPECT_EQ(std::string(TargetDir), c.accepted.empty() ? "unchanged" : c.accepted);
        // Acceptance must also reach the archive's own TargetDir and leave a real directory on
        // disk, whether it existed before or was just made.
        if (accepted) {
            EXPECT_STREQ(archive_->TargetDir, c.accepted.c_str());
            DWORD attributes = GetFileAttributesA(c.accepted.c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES
                        && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        }
    }
    // Answering No must not create the folder all the same.
    EXPECT_EQ(GetFileAttributesA((scratch_.path() + "declined").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A folder that passes every other check is still refused when its drive cannot hold the
// product: the archive's message, and the page keeps the old folder.
TEST_F(FolderCheck, RefusesADriveWithoutRoom)
{
    // One compressed file of almost 4 GiB: more than Windows 95 ever reports free (2 GB).
    ArchiveEntry* entry = new ArchiveEntry;
    entry->Kind = EntryKindFile;
    entry->Flags = EntryInTargetDir | 2; // compressed: the need is the original size
    // The stored size is tiny while the original size is huge, so the refusal below can only come
    // from counting the unpacked size.
    entry->Size = StoredFileHeaderSize + 1000;
    entry->Name = StrDuplicate("HUGE.BIN");
    entry->Blocks = new BlockList(1, 1);
    // 1024 bytes short of 4 GiB, or 4194303 KB: close to the top of 32 bits without passing it.
    entry->Blocks->OriginalSize = 0xFFFFFC00;
    entry->Blocks->AddBlock(1000);
    archive_->Directory->Insert(entry);

    const std::string folder = scratch_.path() + "no-room";
    SetDlgItemTextA(page_.window, IDC_FOLDER_EDIT, folder.c_str());
    std::vector<std::string> texts;
    bool accepted;
    {
        BoxAnswerer boxes(IDYES);
        accepted = CheckTargetFolder(GetDlgItem(page_.window, IDC_FOLDER_EDIT));
        texts = boxes.texts;
    }
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(TargetDir, "unchanged");
    // Two boxes in this order show that the room is checked only after the user has agreed to
    // create the folder.
    ASSERT_EQ(texts.size(), 2u) << "the question to create the folder, then the refusal";
    EXPECT_NE(texts[0].find("does not exist. Create it?"), std::string::npos) << texts[0];
    // Only the text around the number is checked, since the free space differs between machines.
    // The drive letter is C because the scratch folder lies there.
    EXPECT_EQ(texts[1].rfind("Drive C: has ", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find(" KB free space required to install Norvo\nFree more disk space or "
                            "try to install Norvo to other drive."),
              std::string::npos)
        << texts[1];
}

} // namespace
