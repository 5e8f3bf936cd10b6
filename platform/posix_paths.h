// Paths as the dialogue's command lines write them, with backslashes, made
// the POSIX system's own.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

inline std::string NativePath(std::string_view written) {
  std::string path(written);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace platform
