// What the change records do to a system (Update and Apply of each kind, and the fresh
// readings of a folder or a key): a host has no such system, and loading, storing, Kinds and
// Purge never call them, so reaching one of these is a fault of the target. The real
// operations are in engine/changes/change_records_{files,ini,registry}.cpp.

#include <stdlib.h>

#include "changes/change_records.h"

void FileRecord::Update(ChangeUpdateContext*) { abort(); }
void FileRecord::Apply(ChangeContext&) { abort(); }
void ChangedFileRecord::Update(ChangeUpdateContext*) { abort(); }
void DirectoryRecord::Update(ChangeUpdateContext*) { abort(); }
void DirectoryRecord::Apply(ChangeContext&) { abort(); }
void DirectoryRecord::ReadFresh(char*) { abort(); }
void IniLineRecord::Update(ChangeUpdateContext*) { abort(); }
void IniLineRecord::Apply(ChangeContext&) { abort(); }
void IniSectionRecord::Update(ChangeUpdateContext*) { abort(); }
void IniSectionRecord::Apply(ChangeContext&) { abort(); }
void RegValueRecord::Update(ChangeUpdateContext*) { abort(); }
void RegValueRecord::Apply(ChangeContext&) { abort(); }
void ChangedRegValueRecord::Update(ChangeUpdateContext*) { abort(); }
void RegKeyRecord::Update(ChangeUpdateContext*) { abort(); }
void RegKeyRecord::Apply(ChangeContext&) { abort(); }
void RegKeyRecord::ReadFresh(HKEY) { abort(); }
