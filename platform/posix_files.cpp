// POSIX: the file operations of an install (files.h).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/posix_errors.h"
#include "platform/posix_paths.h"
#include "platform/posix_signals.h"

namespace platform::files {
namespace {

Error LastError() { return static_cast<Error>(errno); }

// The folder that holds `path`, in `folder` (kPathRoom bytes); "." for a
// bare name. Async-signal-safe.
void FolderOf(const char* path, char* folder) {
  std::size_t cut = 0;
  for (std::size_t i = 0; path[i] != '\0' && i + 1 < kPathRoom; ++i) {
    if (path[i] == '/') cut = i + 1;
  }
  if (cut == 0) {
    folder[0] = '.';
    folder[1] = '\0';
    return;
  }
  std::memcpy(folder, path, cut);
  folder[cut] = '\0';
}

// The kernel's own copy where it has one, which moves the data without a
// trip through the program. False when it could not finish: plain reads and
// writes then go on from where it stopped, and tell which side failed.
bool KernelCopy(int in, int out) {
#ifdef __linux__
  for (;;) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) break;
  }
  for (;;) {
    const ssize_t n = sendfile(out, in, nullptr, 1 << 30);
    if (n == 0) return true;
    if (n < 0 && errno != EINTR) break;
  }
#else
  (void)in;
  (void)out;
#endif
  return false;
}

void (*settle_hook)() = nullptr;
std::optional<SignalsCaught> caught;
int held_depth = 0;
sigset_t before_held;

void SettleAndDie(int signal_number) {
  if (settle_hook != nullptr) settle_hook();
  DieBy(signal_number);
}

}  // namespace

Error SystemPath(std::string_view written, PathChar* path) {
  const std::string native = NativePath(written);
  if (native.empty()) return ENOENT;
  if (native.size() >= kPathRoom) return ENAMETOOLONG;
  std::memcpy(path, native.c_str(), native.size() + 1);
  return 0;
}

bool NameTaken(Error error) { return error == EEXIST; }
Error TooLong() { return ENAMETOOLONG; }
Error NoRoom() { return ENOMEM; }

unsigned long OwnId() { return static_cast<unsigned long>(getpid()); }

// A process that exists, whoever's, still runs; 0 would name our own group.
bool Running(unsigned long id) {
  if (id == 0 || id > static_cast<unsigned long>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void ForEachName(const PathChar* folder, void (*visit)(const PathChar*, void*),
                 void* context) {
  DIR* entries = opendir(folder);
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) visit(entry->d_name, context);
  closedir(entries);
}

Error OpenSource(const PathChar* path, Handle& in) {
  // Without O_NONBLOCK a FIFO would hold us in open until a writer came.
  in = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return LastError();
  struct stat info;
  Error error = fstat(in, &info) == 0 ? 0 : LastError();
  if (error == 0 && !S_ISREG(info.st_mode)) error = EACCES;
  if (error == 0 && fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = LastError();
  }
  if (error != 0) close(in);
  return error;
}

// Windows shows a file without its owner's write permission as read-only,
// and refuses to replace a read-only file, even for an administrator. The
// destination is looked at itself: a link in its place is replaced.
Error CheckDestination(const PathChar* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return errno == ENOENT ? 0 : LastError();
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return EACCES;
  return 0;
}

Error CreateNew(const PathChar* path, const PathChar* like, Handle& out) {
  out = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return LastError();
  struct stat existing;
  if (stat(like, &existing) == 0 && S_ISREG(existing.st_mode)) {
    fchmod(out, existing.st_mode & 07777);
  }
  return 0;
}

Error CopyAll(Handle in, Handle out, bool& reading) {
  reading = false;
  if (KernelCopy(in, out)) return 0;
  static char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      reading = true;
      return LastError();
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) return LastError();
      if (w > 0) done += w;
    }
  }
}

Error Flush(Handle file) { return fsync(file) == 0 ? 0 : LastError(); }
Error Close(Handle file) { return close(file) == 0 ? 0 : LastError(); }
Error AwaitReplaceable(const PathChar*) { return 0; }

Error KeepAside(const PathChar* file, const PathChar* aside, Kept& kept) {
  kept = Kept::kNothing;
  struct stat info;
  if (lstat(file, &info) != 0) return errno == ENOENT ? 0 : LastError();
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // The link itself, not what a symbolic link leads to.
  if (linkat(AT_FDCWD, file, AT_FDCWD, aside, 0) == 0) {
    kept = Kept::kLinked;
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return LastError();
  // No hard links here (FAT, say): the file moves aside, and its place is
  // empty until the new one takes it. rename would replace a file there.
  struct stat taken;
  if (lstat(aside, &taken) == 0) return EEXIST;
  if (rename(file, aside) != 0) return LastError();
  kept = Kept::kMoved;
  return 0;
}

Error Replace(const PathChar* from, const PathChar* to) {
  return rename(from, to) == 0 ? 0 : LastError();
}

Error Remove(const PathChar* path) { return unlink(path) == 0 ? 0 : LastError(); }

// A file system that cannot sync a folder keeps its entries in order by
// itself; nothing is to be done there.
void SyncFolderOf(const PathChar* file) {
  char folder[kPathRoom];
  FolderOf(file, folder);
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void CatchInterruptions(void (*settle)()) {
  HoldInterruptions();
  settle_hook = settle;
  caught.emplace();
  caught->AddEnding(SettleAndDie);
  LetInterruptionsThrough();
}

void StopCatchingInterruptions() {
  HoldInterruptions();
  caught.reset();
  settle_hook = nullptr;
  LetInterruptionsThrough();
}

void HoldInterruptions() {
  if (held_depth++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  sigprocmask(SIG_BLOCK, &set, &before_held);
}

void LetInterruptionsThrough() {
  if (--held_depth > 0) return;
  sigprocmask(SIG_SETMASK, &before_held, nullptr);
}

void Report(std::string_view shown, Error error, const PathChar* path) {
  Missing missing = Missing::kPath;
  if (path != nullptr && (error == ENOENT || error == ENOTDIR)) {
    char folder[kPathRoom];
    FolderOf(path, folder);
    struct stat info;
    if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) missing = Missing::kFile;
  }
  Fail(shown, static_cast<int>(error), missing);
}

}  // namespace platform::files
