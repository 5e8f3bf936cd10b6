// The command lines' paths made full Windows paths for the wide-character
// calls.
#pragma once

#include <windows.h>

#include <string_view>

namespace platform {

// The command line's path (UTF-8, relative to the working folder) made full
// and given the "\\?\" prefix ("\\?\UNC\" for a share), which MAX_PATH does
// not limit. `path` and `scratch` hold kPathRoom characters each. Returns 0 or
// the error code: a path that does not fit kPathRoom is refused.
DWORD FullPath(std::string_view written, wchar_t* path, wchar_t* scratch);

}  // namespace platform
