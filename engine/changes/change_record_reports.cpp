// Texts of the change records' reports and error boxes.

#include "change_record_reports.h"

#include "support/strings.h"
#include "ui/messagebox.h"
#include "ui/texts.h"

static void AddReport(ChangeContext& context, uint8_t level, const char* text)
{
    if (context.Reports != nullptr)
        context.Reports->Add(level, text);
}

static void FormatReport(char* buffer, UINT message, MessageArg a, MessageArg b, MessageArg c)
{
    MessageArg arguments[3] = {a, b, c};
    FormatMessageText(buffer, MaxReportText, TextId(message), arguments);
}

void ReportRegistryStep(ChangeContext& context, UINT what, bool isValue, const char* subject)
{
    char word[64];
    char kind[32];
    LoadText(what, word, sizeof(word));
    LoadText(isValue ? IDS_CHANGE_VALUE : IDS_CHANGE_KEY, kind, sizeof(kind));
    char report[MaxReportText];
    FormatReport(report, IDS_CHANGE_REGISTRY_REPORT, (MessageArg)word, (MessageArg)kind,
                 (MessageArg)subject);
    AddReport(context, ChangeReportStep, report);
}

void ReportRegistryError(ChangeContext& context, UINT action, const char* keyPath,
                         const char* valueName)
{
    char word[64];
    char caption[64];
    char kind[32];
    LoadText(action, word, sizeof(word));
    LoadText(IDS_CHANGE_CAPTION, caption, sizeof(caption));
    bool isValue = valueName != nullptr;
    LoadText(isValue ? IDS_CHANGE_VALUE : IDS_CHANGE_KEY, kind, sizeof(kind));

    char shownName[MaxValueText + 1];
    if (isValue) {
        if (*valueName != 0)
            StrCopyMax(shownName, valueName, MaxValueText);
        else
            LoadText(IDS_CHANGE_DEFAULT_VALUE, shownName, sizeof(shownName));
    }
    char text[MaxMessageText + 1];
    MessageArg arguments[3] = {(MessageArg)word, (MessageArg)(isValue ? shownName : keyPath),
                               (MessageArg)keyPath};
    FormatMessageText(text, sizeof(text),
                      TextId(isValue ? IDS_CHANGE_VALUE_ERROR : IDS_CHANGE_KEY_ERROR), arguments);
    MessageBoxA(context.Owner, text, caption, MB_OK | MB_ICONEXCLAMATION);

    char subject[MaxReportText];
    StrCopyMax(subject, keyPath, MaxReportText - 1);
    if (isValue) {
        StrAppendMax(subject, "\\", MaxReportText - 1);
        StrAppendMax(subject, valueName, MaxReportText - 1);
    }
    char report[MaxReportText];
    FormatReport(report, IDS_CHANGE_REGISTRY_ERROR_REPORT, (MessageArg)word, (MessageArg)kind,
                 (MessageArg)subject);
    AddReport(context, ChangeReportError, report);
}

void ReportFileStep(ChangeContext& context, UINT what, bool isDirectory, const char* path)
{
    char report[MaxReportText];
    LoadText(what, report, sizeof(report));
    char kind[32];
    LoadText(isDirectory ? IDS_CHANGE_DIRECTORY_REPORT : IDS_CHANGE_FILE_REPORT, kind,
             sizeof(kind));
    StrAppendMax(report, kind, MaxReportText - 1);
    StrAppendMax(report, path, MaxReportText - 1);
    AddReport(context, ChangeReportStep, report);
}

void ReportFileError(ChangeContext& context, UINT action, bool isDirectory, const char* path)
{
    char word[64];
    char kind[32];
    LoadText(action, word, sizeof(word));
    LoadText(isDirectory ? IDS_CHANGE_DIRECTORY : IDS_CHANGE_FILE, kind, sizeof(kind));
    MessageArg arguments[2] = {(MessageArg)word, (MessageArg)kind};

    // The path list of ShowPathMessage: zero-terminated paths one after another.
    char pathList[MaxPath + 1];
    StrCopyMax(pathList, path, MaxPath - 1);
    pathList[StrLength(pathList) + 1] = 0;
    ShowPathMessage(TextId(IDS_CHANGE_FILE_ERROR), pathList, arguments, context.Owner,
                    MB_OK | MB_ICONEXCLAMATION);

    char report[MaxReportText];
    FormatReport(report, IDS_CHANGE_FILE_ERROR_REPORT, (MessageArg)word, (MessageArg)kind,
                 (MessageArg)path);
    AddReport(context, ChangeReportError, report);
}

void ReportIniStep(ChangeContext& context, UINT message, const char* first, const char* second,
                   const char* third)
{
    char report[MaxReportText];
    FormatReport(report, message, (MessageArg)first, (MessageArg)second, (MessageArg)third);
    AddReport(context, ChangeReportStep, report);
}

bool AppendPathComponent(char* path, const char* name)
{
    if (name == nullptr)
        name = "";
    size_t length = StrLength(path);
    size_t nameLength = StrLength(name);
    if (length + 1 + nameLength > MaxPath - 1)
        return false;
    path[length] = '\\';
    StrCopy(path + length + 1, name);
    return true;
}
