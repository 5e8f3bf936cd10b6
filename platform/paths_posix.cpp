#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/paths_posix.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Search {
  std::string_view name;
  std::string found;  // the first entry in byte order that matches
};

void Consider(const PathChar* entry, void* context) {
  Search& search = *static_cast<Search*>(context);
  const std::string_view candidate = entry;
  if (candidate.size() == search.name.size() &&
      SameIgnoringAsciiCase(candidate.data(), search.name.data(), candidate.size()) &&
      (search.found.empty() || candidate < search.found)) {
    search.found = candidate;
  }
}

// The entry of `folder` (empty, or ending in '/') that `name` stands for.
std::string EntryNamed(const std::string& folder, const std::string& name) {
  struct stat info;
  if (lstat((folder + name).c_str(), &info) == 0) return name;
  Search search = {name, {}};
  ForEachName(folder.empty() ? "." : folder.c_str(), Consider, &search);
  return search.found.empty() ? name : search.found;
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
