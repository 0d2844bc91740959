// The internal-error dialog as a user meets it: one fault per run of the probe, the dialog
// read and pressed from outside, then the probe's exit code.

#include <gtest/gtest.h>

#include <regex>
#include <stdlib.h>
#include <string>
#include <vector>

#include "crash/debug_dump.h"
#include "probe_driver.h"

namespace {

// Selects which check DescribesEachFault applies to the module name and the relative address:
// against the probe's own image, against another module loaded in the probe, or against the
// "Unknown" fallback.
enum ModuleKind { OwnModule, SystemModule, NoModule };

// The relative address stays text so that its exact digits can be compared; the absolute one
// becomes a number because it is range-checked and used in subtraction.
struct Description {
    std::string errorText;
    std::string module;
    std::string relative;
    ULONG_PTR absolute = 0;
};

// The parts of the description in control 101; false when the text does not have its form.
bool ParseDescription(const std::string& text, Description* parts)
{
    // The absolute address must have the full pointer width, 8 digits in a 32-bit build and 16 in
    // a 64-bit one, while the relative one may have any length. The space before the line break
    // belongs to the form.
    static const std::regex form("Exception \"(.*)\" in process CRASHPRB\\.EXE module (.*)\\. \n"
                                 "Exception address ([0-9A-F]+) \\(absolute ([0-9A-F]{"
                                 + std::to_string(sizeof(ULONG_PTR) * 2) + "})\\)\\.");
    std::smatch match;
    // The whole text has to match, so extra words before or after fail too. On failure the
    // caller's parts stay as they were.
    if (!std::regex_match(text, match, form))
        return false;
    // The sub-matches only point into the text; assigning them to strings copies them, so the
    // parts may outlive a temporary passed as text.
    parts->errorText = match[1];
    parts->module = match[2];
    parts->relative = match[3];
    // The 64-bit conversion is needed because long has 32 bits on Windows even in a 64-bit build.
    // The pattern has already ensured that there are only hex digits, so no error check follows.
    parts->absolute = (ULONG_PTR)strtoull(match[4].str().c_str(), nullptr, 16);
    return true;
}

std::string DumpNote(const char* name)
{
    return std::string("To store debug information choose the \"Save Debug Dump\" button and "
                       "send the file ")
        + name + " to the Ostrand Technical Support.";
}

TEST(FaultDialog, DescribesEachFault)
{
    // The table below holds bare pointers into these strings, so they must live as long as the
    // loop over it.
    const std::string writeToNull = "Write access violation at " + HexAddress(0);
    const std::string readAtNull = "Read access violation at " + HexAddress(0);
    const char* const kWriteToNull = writeToNull.c_str();
    struct Case {
        const char* scenario;
        const char* errorText;
        ModuleKind module;
        bool inFunction;       // the address lies in the probe's function that faulted
        bool onFaultingThread; // the dialog runs on the probe's main thread, which faulted
    } cases[] = {
        {"write0", kWriteToNull, OwnModule, true, true},
        {"thread", kWriteToNull, OwnModule, true, false}, // faults on a thread of its own
        // Executing at 0: the word says 8, an instruction fetch, which is a read.
        {"nullcall", readAtNull.c_str(), NoModule, false, true},
        {"divzero", "Divide by zero", OwnModule, true, true},
        // No stack left on the faulting thread: the dialog comes from another one.
        {"stack", "Stack overflow", SystemModule, false, false},
        {"index", "Range error", OwnModule, false, true},
        {"purevirtual", "Unknown", OwnModule, false, true},
        {"raise", "External exception", SystemModule, false, true},
        {"dllfault", kWriteToNull, SystemModule, false, true},
        {"unbound", kWriteToNull, NoModule, true, true}, // no process walks: no module found
    };
    // One folder serves all scenarios, so no run may leave a PTBUG0.PTD behind: the next dialog
    // would then be expected to name PTBUG1.PTD. The last check in the loop guards this.
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        ProbeRun probe(dir, c.scenario);
        HWND dialog = probe.WaitForWindow(kFaultCaption);
        // A failed ASSERT leaves the whole test, so the remaining scenarios are skipped; a failed
        // EXPECT lets the loop go on.
        ASSERT_NE(dialog, nullptr) << "no internal-error dialog";

        std::string text = ItemText(dialog, 101);
        Description parts;
        ASSERT_TRUE(ParseDescription(text, &parts)) << text;
        EXPECT_EQ(parts.errorText, c.errorText);
        std::string module;
        ULONG_PTR base = 0;
        switch (c.module) {
        case OwnModule:
            EXPECT_EQ(parts.module, "CRASHPRB.EXE");
            EXPECT_GE(parts.absolute, probe.imageBase);
            EXPECT_LT(parts.absolute, probe.imageBase + probe.imageSize);
            // The relative address counts from 0x1000 past the image base: with a base of
            // 0x400000, a fault at 0x401234 gives 0x234.
            EXPECT_EQ(parts.relative, HexShort(parts.absolute - probe.imageBase - 0x1000));
            break;
        case SystemModule:
            // The module is looked up in the running probe, independently of the dialog's text.
            // Without a hit, base would stay 0 and the comparisons below would mean nothing, hence
            // the ASSERT.
            ASSERT_TRUE(probe.FindModule(parts.absolute, &module, &base));
            EXPECT_NE(module, "CRASHPRB.EXE");
            EXPECT_EQ(parts.module, module);
            EXPECT_EQ(parts.relative, HexShort(parts.absolute - base - 0x1000));
            break;
        case NoModule:
            EXPECT_EQ(parts.module, "Unknown");
            // With no module there is no base to subtract, so both addresses are the same number.
            EXPECT_EQ(parts.relative, HexShort(parts.absolute));
            break;
        }
        // The fault must lie within 256 bytes of the function's start; a probe function that grows
        // past this before its faulting instruction fails here. The check is separate from the
        // module kind: "unbound" finds no module yet faults in the function.
        if (c.inFunction) {
            EXPECT_GE(parts.absolute, probe.function);
            EXPECT_LT(parts.absolute, probe.function + 256);
        }

        // Comparing the two truth values also tests the negative cases: for "thread" and "stack"
        // the dialog must belong to some other thread.
        EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr) == probe.mainThreadId(),
                  c.onFaultingThread);

        EXPECT_EQ(ItemText(dialog, 104), DumpNote("PTBUG0.PTD"));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 102))) << "\"&Detail Info\"";
        FaultDialogState state = ReadFaultDialogState(dialog);
        EXPECT_TRUE(state.saveEnabled);
        // Until a dump is saved the default button is 103; AfterASavedDumpEnterTerminates checks
        // that it then moves to 100.
        EXPECT_EQ(state.defaultId, 103);

        Click(dialog, 100);
        EXPECT_EQ(probe.WaitForExit(), 1u);
        EXPECT_EQ(GetFileAttributesA((dir / "PTBUG0.PTD").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// "Name=value" pairs of the registers box, in order.
std::vector<std::pair<std::string, std::string>> Registers(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> registers;
    // The "Registers:" heading has no equals sign and is skipped; tabs, line breaks and the final
    // full stop end a value. "GS=0000002B" followed by a tab gives the pair GS and 0000002B.
    // Layout is therefore not checked here but through ExpectedRegisters.
    static const std::regex pair("([A-Za-z]+)=([0-9A-F]+)");
    for (std::sregex_iterator i(text.begin(), text.end(), pair), end; i != end; ++i)
        registers.push_back({(*i)[1], (*i)[2]});
    return registers;
}

// Pads to eight digits, so a segment register of 0x2B gives "0000002B".
std::string Hex8(DWORD value)
{
    char text[12];
    snprintf(text, sizeof(text), "%08lX", (unsigned long)value);
    return text;
}

// The general registers in the box's order, as it names them: the i386 ones, on x86_64 their
// 64-bit forms.
std::vector<std::pair<std::string, ULONG_PTR>> GeneralRegisters(const CONTEXT& c)
{
#ifdef _WIN64
    // ExpectedRegisters and the names table pick entries by position, so both branches must keep
    // the same order: 7 is the instruction pointer and 8 the stack pointer.
    return {{"RDI", c.Rdi}, {"RSI", c.Rsi}, {"RBX", c.Rbx}, {"RDX", c.Rdx}, {"RCX", c.Rcx},
            {"RAX", c.Rax}, {"RBP", c.Rbp}, {"RIP", c.Rip}, {"RSP", c.Rsp}};
#else
    return {{"EDI", c.Edi}, {"ESI", c.Esi}, {"EBX", c.Ebx}, {"EDX", c.Edx}, {"ECX", c.Ecx},
            {"EAX", c.Eax}, {"EBP", c.Ebp}, {"EIP", c.Eip}, {"ESP", c.Esp}};
#endif
}

// The box as the registers of the dump's CONTEXT give it: the i386 layout, the general
// registers with every digit of the build's pointer.
std::string ExpectedRegisters(const CONTEXT& c)
{
    std::vector<std::pair<std::string, ULONG_PTR>> general = GeneralRegisters(c);
    auto pair = [&general](int i) { return general[i].first + "=" + HexAddress(general[i].second); };
    return "Registers:\r\nGS=" + Hex8(c.SegGs) + "\tFS=" + Hex8(c.SegFs) + "\r\nES="
        + Hex8(c.SegEs) + "\tDS=" + Hex8(c.SegDs) + "\r\n\r\n" + pair(0) + "\t" + pair(1)
        + "\r\n" + pair(2) + "\t" + pair(3) + "\r\n" + pair(4) + "\t" + pair(5) + "\r\n\r\n"
        + pair(6) + "\t" + pair(7) + "\tCS=" + Hex8(c.SegCs) + "\r\nFlg=" + Hex8(c.EFlags) + "\t"
        + pair(8) + "\tSS=" + Hex8(c.SegSs) + ".";
}

TEST(FaultDialog, DetailInfoShowsTheRegistersOfTheFault)
{
    struct Case {
        const char* scenario;
        bool atFault; // EIP/RIP is the faulting instruction (a run-time error has this thread's)
    } cases[] = {
        {"write0", true},
        {"index", false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The previous scenario saved its dump under this name. If it stayed, the next run would
        // save to PTBUG1.PTD and the comparison below would read the old registers. On the first
        // pass there is nothing to delete, which does no harm.
        DeleteFileA((dir / "PTBUG0.PTD").c_str());
        ProbeRun probe(dir, c.scenario);
        HWND dialog = probe.WaitForWindow(kFaultCaption);
        ASSERT_NE(dialog, nullptr);
        Description parts;
        ASSERT_TRUE(ParseDescription(ItemText(dialog, 101), &parts));

        Click(dialog, 102);
        HWND box = probe.WaitForWindow("Exception Information");
        ASSERT_NE(box, nullptr) << "no registers box";
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
        std::string text = BoxText(box);
        std::vector<std::pair<std::string, std::string>> registers = Registers(text);
        // An empty context will do, since only the names for this build are taken from it.
        std::vector<std::pair<std::string, ULONG_PTR>> general = GeneralRegisters(CONTEXT{});
        const std::string names[] = {"GS", "FS", "ES", "DS", general[0].first,
                                     general[1].first, general[2].first, general[3].first,
                                     general[4].first, general[5].first, general[6].first,
                                     general[7].first, "CS", "Flg", general[8].first, "SS"};
        // The loop indexes the 16 names by the same position and the check after it reads entry
        // 11, so a different count must stop the test here.
        ASSERT_EQ(registers.size(), 16u) << text;
        for (size_t i = 0; i < registers.size(); i++) {
            EXPECT_EQ(registers[i].first, names[i]);
            // The general registers have three-letter names and pointer-wide values; "Flg" has
            // three letters too but keeps 8 digits, like the two-letter segment registers.
            bool wide = registers[i].first.size() == 3 && registers[i].first != "Flg";
            EXPECT_EQ(registers[i].second.size(), wide ? sizeof(ULONG_PTR) * 2 : 8u)
                << registers[i].first;
        }
        // Entry 11 is the instruction pointer: four segment registers come first, then general[7].
        if (c.atFault)
            EXPECT_EQ(registers[11].second, HexAddress(parts.absolute));
        else
            EXPECT_NE(registers[11].second, HexAddress(0));
        Click(box, IDOK);
        // Polls for up to 10 seconds (500 times 20 ms), because the box may still be closing when
        // the click returns.
        for (int i = 0; i < 500 && IsWindow(box); i++)
            Sleep(20);
        EXPECT_FALSE(IsWindow(box));
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays after the registers box";

        // Every value is the one the dump stores.
        EXPECT_EQ(SaveDump(probe, dialog, "registers").caption, "Information");
        Click(dialog, 100);
        EXPECT_EQ(probe.WaitForExit(), 1u);
        std::vector<DumpEntry> dump = ReadDump(dir / "PTBUG0.PTD");
        const DumpEntry* regs = FindEntry(dump, ".regs");
        ASSERT_NE(regs, nullptr);
        FieldReader reader(regs->data);
        // Compares the whole text, so spacing, order and line breaks count as well as the values.
        EXPECT_EQ(text, ExpectedRegisters(reader.Context()));
    }
}

TEST(FaultDialog, OutOfMemoryShowsOnlyTheFatalBox)
{
    ScratchDir dir;
    ProbeRun probe(dir, "heap");
    HWND box = probe.WaitForWindow("Fatal Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "There is not enough memory to continue execution. Quit some "
                            "programs or free some disk space, and then try again.");
    // Unlike the registers box, which the dialog owns, this one stands alone.
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_FALSE(probe.HasWindow(kFaultCaption));
    Click(box, IDOK);
    EXPECT_EQ(probe.WaitForExit(), 1u);
}

TEST(FaultDialog, AfterASavedDumpEnterTerminates)
{
    ScratchDir dir;
    ProbeRun probe(dir, "write0");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    SaveResult saved = SaveDump(probe, dialog, "saved once");
    EXPECT_EQ(saved.caption, "Information");
    EXPECT_EQ(saved.text, "Debug information file " + (dir / "PTBUG0.PTD") + " created.");

    // The default button's style and the dialog's default id are separate state, so both are
    // checked for the move to "&Terminate".
    FaultDialogState state = ReadFaultDialogState(dialog);
    EXPECT_FALSE(state.saveEnabled);
    EXPECT_FALSE(state.saveIsDefaultStyle);
    EXPECT_TRUE(state.terminateIsDefaultStyle);
    EXPECT_EQ(state.defaultId, 100);
    // The note keeps the name the dump now has.
    EXPECT_EQ(ItemText(dialog, 104), DumpNote("PTBUG0.PTD"));

    // Posted, not sent: the key has to pass through the dialog's message loop, where Enter is
    // turned into a press of the default button. A sent message would go straight to the window
    // procedure.
    PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(probe.WaitForExit(), 1u) << "Enter should have pressed \"&Terminate\"";
}

TEST(FaultDialog, NamesTheFirstFreeDumpFile)
{
    ScratchDir dir;
    // Both names must be taken before the probe starts, so that the first free one is PTBUG2.PTD.
    ASSERT_TRUE(WriteTextFile(dir / "PTBUG0.PTD", "zero"));
    ASSERT_TRUE(WriteTextFile(dir / "PTBUG1.PTD", "one"));
    ProbeRun probe(dir, "write0");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ItemText(dialog, 104), DumpNote("PTBUG2.PTD"));
    SaveResult saved = SaveDump(probe, dialog, "third");
    EXPECT_EQ(saved.text, "Debug information file " + (dir / "PTBUG2.PTD") + " created.");
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);

    // The unchanged contents show that the save overwrote neither earlier file.
    EXPECT_EQ(ReadTextFile(dir / "PTBUG0.PTD"), "zero");
    EXPECT_EQ(ReadTextFile(dir / "PTBUG1.PTD"), "one");
    EXPECT_FALSE(ReadDump(dir / "PTBUG2.PTD").empty());
}

// A static of the program faults while the runtime shuts down after "&Terminate": the
// process ends with exit code 1 instead of opening the dialog again inside its shutdown.
TEST(FaultDialog, FaultDuringTheShutdownEndsTheProcess)
{
    ScratchDir dir;
    ProbeRun probe(dir, "exitfault");
    HWND dialog = probe.WaitForWindow(kFaultCaption);
    ASSERT_NE(dialog, nullptr);
    Click(dialog, 100);
    EXPECT_EQ(probe.WaitForExit(), 1u);
    // Exit code 1 is also what an ordinary "&Terminate" gives, so only this file shows that the
    // shutdown got as far as the static.
    EXPECT_NE(GetFileAttributesA((dir / "EXIT.TXT").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the faulting static was not reached";
}

} // namespace
