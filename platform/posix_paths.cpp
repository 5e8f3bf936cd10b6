#include "platform/posix_paths.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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

namespace platform {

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

}  // namespace platform
