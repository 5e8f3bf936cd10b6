#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "platform/paths_posix.h"
#include "platform/text.h"

namespace platform {
namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The entry of `folder` (empty, or ending in '/') that `name` stands for.
std::string EntryNamed(const std::string& folder, const std::string& name) {
  struct stat info;
  if (lstat((folder + name).c_str(), &info) == 0) return name;
  DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return name;
  std::string found;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringAsciiCase(candidate, name) &&
        (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  closedir(entries);
  return found.empty() ? name : found;
}

}  // namespace

std::string NativePath(std::string_view written) {
  std::string path;
  for (std::size_t start = 0;;) {
    const std::size_t end = written.find_first_of("\\/", start);
    const std::string name(written.substr(start, end - start));
    const bool as_written = name.empty() || name == "." || name == "..";
    path += as_written ? name : EntryNamed(path, name);
    if (end == std::string_view::npos) return path;
    path += '/';
    start = end + 1;
  }
}

Error SystemPath(std::string_view written, PathChar* path) {
  const std::string native = NativePath(written);
  if (native.empty()) return ENOENT;
  if (native.size() >= kPathRoom) return ENAMETOOLONG;
  std::memcpy(path, native.c_str(), native.size() + 1);
  return 0;
}

}  // namespace platform
