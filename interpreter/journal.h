// An install: the COPY lines carried out between BeginInstall and EndInstall
// take effect together or not at all, and survive a kill or a power cut
// whole. How, and why each step is where it is: docs/install.md.
#pragma once

#include <string_view>

namespace interpreter {

void BeginInstall();

// Prepares the copy of `source` that is to replace `destination`, both as
// the command line writes them, and returns whether it is ready: written
// beside the destination under a side name and flushed, the old file kept
// aside, every check that can refuse it made. The destination itself does
// not change yet. Called only between BeginInstall and EndInstall, as DS
// brackets every COPY line. On failure standard error names the file that
// failed, as the command line names it, and why, in the system's words:
//   files\ZT9\QVL_Tarven\TarvenTaskUnit.mox: The system cannot find the path specified.
// A third copy in one install is refused, with a line that says so.
bool Prepare(std::string_view source, std::string_view destination);

// With `keep`, puts every prepared copy in its place, one right after the
// other, and lets the old files go; a copy that cannot take its place is
// reported, and every file goes back as it was. Without, discards the
// copies. Returns whether the new files are in place. After a success it
// also clears what runs killed earlier left beside the files it replaced,
// never files of a run still going.
bool EndInstall(bool keep);

}  // namespace interpreter
