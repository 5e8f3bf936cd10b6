// Replacing one of the vehicle's files, as the COPY command line asks.
#pragma once

#include <string_view>

namespace platform {

// Prepares the copy of `source` that is to replace `destination`, both as
// written on the command line (relative to the working folder, with
// backslashes), and returns whether it is ready: written beside the
// destination under a side name and flushed to the disk, with every check
// that can refuse it made. The destination itself changes only when the
// install ends (install.h); a copy made outside an install is an install of
// its own. A link in the destination's place is replaced, never written
// through. On failure standard error names the file that failed, as the
// command line names it, and why, in the system's words:
//   files\ZT9\QVL_Tarven\TarvenTaskUnit.mox: The system cannot find the path specified.
//   ..\Autos\Tarven_R76_Zivil_ZT9\textures\License.ptx: Access is denied.
bool CopyReplacing(std::string_view source, std::string_view destination);

}  // namespace platform
