// Paths as the dialogue's command lines write them, with backslashes, made
// the POSIX system's own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `written` with slashes for backslashes and each folder or file name as the
// file system spells it. The game's folders were made on Windows, where
// letter case does not matter, so a name that does not exist as written
// stands for the entry whose name differs from it only in ASCII letter case
// (the first in byte order, should there be several). A name that matches
// nothing stays as written, so that a new file never appears beside one
// that differs from it only in case. "." and ".." stay as they are.
std::string NativePath(std::string_view written);

}  // namespace platform
