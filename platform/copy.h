// Replacing one of the vehicle's files, as the COPY command line asks. Each
// platform has its own implementation file; the build picks one.
#pragma once

#include <string_view>

namespace platform {

// Replaces `destination` with a copy of `source` (paths in the platform's own
// form, relative to the working folder) and returns whether it succeeded.
// The copy is written beside the destination under a temporary name and moved
// over it in one step, so that a failed or interrupted copy leaves the
// destination as it was and no temporary file behind. A link in the
// destination's place is replaced, never written through. On failure the
// reason goes to standard error in the system's words.
bool CopyReplacing(std::string_view source, std::string_view destination);

}  // namespace platform
