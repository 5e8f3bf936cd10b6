// Replacing one of the vehicle's files, as the COPY command line asks. Each
// platform has its own implementation file; the build picks one.
#pragma once

#include <string_view>

namespace platform {

// Replaces `destination` with a copy of `source`, both as written on the
// command line (relative to the working folder, with backslashes), and
// returns whether it succeeded. The copy is written beside the destination
// under a temporary name, flushed to the disk and only then moved into the
// destination's place; the file it replaces is kept aside until the install
// ends (install.h). A copy made outside an install is an install of its own.
// A link in the destination's place is replaced, never written through. On
// failure the destination is as it was, no temporary file is left, and
// standard error says which file failed and why, in the system's words:
//   ..\Autos\Tarven_R76_Zivil_ZT9\textures\License.ptx: Access is denied.
bool CopyReplacing(std::string_view source, std::string_view destination);

}  // namespace platform
