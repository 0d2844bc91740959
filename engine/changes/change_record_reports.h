// The reports and error boxes of the change records' Apply steps, shared by the registry,
// file and INI kinds. Each step goes to the context's report list; errors are shown first.
#pragma once

#include <windows.h>

#include "change_records.h"
#include "resources/resource_ids.h"
#include "ui/texts.h"

// Registry steps. subject: the key's path, or for a value the key's path, a backslash and the
// value's text. what: IDS_CHANGE_CREATED, IDS_CHANGE_DELETED or IDS_CHANGE_RESTORED.
void ReportRegistryStep(ChangeContext& context, UINT what, bool isValue, const char* subject);
// action: IDS_CHANGE_OPENING ... IDS_CHANGE_WRITING. valueName: null for a key error; for a
// value error the value's name, "" for the default value.
void ReportRegistryError(ChangeContext& context, UINT action, const char* keyPath,
                         const char* valueName);

// File and directory steps on a full path.
void ReportFileStep(ChangeContext& context, UINT what, bool isDirectory, const char* path);
void ReportFileError(ChangeContext& context, UINT action, bool isDirectory, const char* path);

// A report of the INI kinds: message with up to three %s arguments, level 0.
void ReportIniStep(ChangeContext& context, UINT message, const char* first,
                   const char* second = nullptr, const char* third = nullptr);

// Appends a backslash and name to path (a MaxPath buffer); false, with path unchanged, when
// the result would not fit in 259 characters.
bool AppendPathComponent(char* path, const char* name);
