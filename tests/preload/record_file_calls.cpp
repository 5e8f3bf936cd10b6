// Loaded into the native program under test with LD_PRELOAD: notes, in order,
// each call that flushes a file or renames, links or removes one, as a line
// "CALL PATH [PATH]" in the file SWITCHER_CALL_LOG names, and then makes the
// call. Paths are made absolute; a descriptor is named by the file it is
// open on. The durability test reads the order of flushes and renames.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Add(char* line, std::size_t room, const char* text) {
  std::strncat(line, text, room - std::strlen(line) - 1);
}

void AddPath(char* line, std::size_t room, int folder_fd, const char* path) {
  Add(line, room, " ");
  if (path[0] != '/') {
    char base[4096] = "";
    if (folder_fd == AT_FDCWD) {
      if (getcwd(base, sizeof base) == nullptr) base[0] = '\0';
    } else {
      char link[64];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder_fd);
      const ssize_t n = readlink(link, base, sizeof base - 1);
      base[n > 0 ? n : 0] = '\0';
    }
    Add(line, room, base);
    Add(line, room, "/");
  }
  Add(line, room, path);
}

void AddDescriptor(char* line, std::size_t room, int fd) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  Add(line, room, " ");
  Add(line, room, path);
}

void Note(const char* line) {
  const char* log = std::getenv("SWITCHER_CALL_LOG");
  if (log == nullptr) return;
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::size_t length = std::strlen(line);
  if (write(fd, line, length) != static_cast<ssize_t>(length)) {
    // A line the test does not find fails it.
  }
  close(fd);
}

void NoteFd(const char* call, int fd) {
  char line[8192] = "";
  Add(line, sizeof line, call);
  AddDescriptor(line, sizeof line, fd);
  Add(line, sizeof line, "\n");
  Note(line);
}

void NotePaths(const char* call, int from_fd, const char* from, int to_fd,
               const char* to) {
  char line[16384] = "";
  Add(line, sizeof line, call);
  AddPath(line, sizeof line, from_fd, from);
  if (to != nullptr) AddPath(line, sizeof line, to_fd, to);
  Add(line, sizeof line, "\n");
  Note(line);
}

}  // namespace

extern "C" int fsync(int fd) {
  NoteFd("fsync", fd);
  return Real<int (*)(int)>("fsync")(fd);
}

extern "C" int fdatasync(int fd) {
  NoteFd("fsync", fd);
  return Real<int (*)(int)>("fdatasync")(fd);
}

extern "C" int rename(const char* from, const char* to) {
  NotePaths("rename", AT_FDCWD, from, AT_FDCWD, to);
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat(int from_fd, const char* from, int to_fd,
                        const char* to) {
  NotePaths("rename", from_fd, from, to_fd, to);
  return Real<int (*)(int, const char*, int, const char*)>("renameat")(
      from_fd, from, to_fd, to);
}

extern "C" int renameat2(int from_fd, const char* from, int to_fd,
                         const char* to, unsigned flags) {
  NotePaths("rename", from_fd, from, to_fd, to);
  return Real<int (*)(int, const char*, int, const char*, unsigned)>(
      "renameat2")(from_fd, from, to_fd, to, flags);
}

extern "C" int link(const char* from, const char* to) {
  NotePaths("link", AT_FDCWD, from, AT_FDCWD, to);
  return Real<int (*)(const char*, const char*)>("link")(from, to);
}

extern "C" int linkat(int from_fd, const char* from, int to_fd, const char* to,
                      int flags) {
  NotePaths("link", from_fd, from, to_fd, to);
  return Real<int (*)(int, const char*, int, const char*, int)>("linkat")(
      from_fd, from, to_fd, to, flags);
}

extern "C" int unlink(const char* path) {
  NotePaths("unlink", AT_FDCWD, path, AT_FDCWD, nullptr);
  return Real<int (*)(const char*)>("unlink")(path);
}
