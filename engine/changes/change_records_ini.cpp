// INI trees of change records: sections (224) and their lines (223), on a TextFileModel.

#include "change_record_reports.h"
#include "formats/inifile/text_file_model.h"
#include "support/strings.h"

static bool IsNamed(const IniSection* section)
{
    return section->Header != nullptr && StrCompare(section->Header, "[]") != 0;
}

// "Inserted" or "Deleted", four blanks inside a named section, " line: ", the text.
static void ReportLine(ChangeContext& context, UINT what, const IniSection* section,
                       const char* text)
{
    char word[32];
    LoadText(what, word, sizeof(word));
    ReportIniStep(context, IDS_CHANGE_LINE_REPORT, word, IsNamed(section) ? "    " : "",
                  text != nullptr ? text : "");
}

void IniSectionRecord::Apply(ChangeContext& context)
{
    if (context.Model == nullptr)
        return;
    IniSection* section = FindIniSection(*context.Model, Name);
    if (State == ChangeMissing || State == ChangeChanged) {
        bool existed = section != nullptr;
        if (!existed)
            section = FindOrAddIniSection(*context.Model, Name);
        if (Name != nullptr)
            ReportIniStep(context, existed ? IDS_CHANGE_SECTION : IDS_CHANGE_SECTION_CREATED, Name);
        for (ChangeRecord* child = Children.First(); child != nullptr;) {
            ChangeRecord* next = Children.After(child);
            context.Section = section;
            child->Apply(context);
            child = next;
        }
        if (existed && Children.AllDone())
            State = ChangeDone;
    } else if (State == ChangeExtra) {
        if (section == nullptr) {
            State = ChangeDone;
            return;
        }
        context.Section = section;
        if (Name != nullptr)
            ReportIniStep(context, IDS_CHANGE_SECTION_DELETED, Name);
        StringList* lines = section->Lines;
        for (int32_t i = 0; i < lines->Count; i++)
            ReportLine(context, IDS_CHANGE_LINE_DELETED, section, (const char*)lines->At(i));
        context.Model->Free(section);
    }
    context.Section = nullptr;
}

void IniLineRecord::Apply(ChangeContext& context)
{
    IniSection* section = context.Section;
    if (State == ChangeDone || section == nullptr)
        return;
    int32_t found;
    bool present = section->Lines->Find(Name, &found);
    if (State == ChangeMissing) {
        if (present) {
            State = ChangeDone;
            return;
        }
        // Past the end, the line goes before the blank lines that close the section.
        if (LineIndex > (uint32_t)section->Lines->Count)
            LineIndex = (uint32_t)EffectiveLineCount(*section);
        section->Lines->AtInsert((int32_t)LineIndex, StrDuplicate(Name));
        ReportLine(context, IDS_CHANGE_INSERTED, section, Name);
        return;
    }
    if (!present) {
        State = ChangeDone;
        return;
    }
    LineIndex = (uint32_t)found;
    section->Lines->AtFree(found);
    ReportLine(context, IDS_CHANGE_LINE_DELETED, section, Name);
}

void IniSectionRecord::Update(ChangeUpdateContext* context)
{
    IniSection* section =
        context->Model != nullptr ? FindIniSection(*context->Model, Name) : nullptr;
    context->Section = section;
    if (State == ChangeMissing) {
        if (section == nullptr) {
            State = ChangeDone;
            return;
        }
        Children.DeleteAll();
        StringList* lines = section->Lines;
        for (int32_t i = 0; i < lines->Count; i++)
            Children.Add(new IniLineRecord((const char*)lines->At(i), ChangeExtra, (uint32_t)i));
        State = ChangeExtra;
        return;
    }
    for (ChangeRecord* child = Children.First(); child != nullptr;) {
        ChangeRecord* next = Children.After(child);
        context->Section = section;
        child->Update(context);
        child = next;
    }
    if (State == ChangeExtra)
        State = section == nullptr ? (uint8_t)ChangeMissing : StateFromChildren();
    else if (Children.AllDone())
        State = ChangeDone;
    else if (section == nullptr)
        State = ChangeMissing;
}

void IniLineRecord::Update(ChangeUpdateContext* context)
{
    int32_t found = 0;
    bool present = context->Section != nullptr && context->Section->Lines->Find(Name, &found);
    if (State == ChangeMissing) {
        if (present) {
            State = ChangeExtra;
            LineIndex = (uint32_t)found;
        } else {
            State = ChangeDone;
        }
        return;
    }
    State = present ? ChangeDone : ChangeMissing;
}
