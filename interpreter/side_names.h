// The names an install gives the files it keeps beside a file it replaces:
// "NAME.~ID.N.tmp" for the new copy being written, "NAME.~ID.N.old" for the
// old file kept aside. NAME is the file's own name, ID the id of the
// process that made them in decimal, as Task Manager and ps show it, and N
// the first digit whose name was free. A later run tells by ID whether they
// belong to a run that is still going.
#pragma once

#include "platform/system.h"

namespace interpreter {

// `file` with ".~ID.N.EXTENSION" added, in `name` (kPathRoom characters); false
// when it does not fit.
bool SideName(const platform::PathChar* file, unsigned long id, int attempt,
              const char* extension, platform::PathChar* name);

// Whether `name` is a side name of the file named `base` (letter case aside,
// as Windows names it); gives the ID of the run that made it.
bool ReadSideName(const platform::PathChar* name, const platform::PathChar* base,
                  unsigned long& id);

}  // namespace interpreter
