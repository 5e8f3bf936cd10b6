#include "platform/posix_install.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/install.h"
#include "platform/posix_errors.h"
#include "platform/posix_signals.h"

namespace platform {
namespace {

struct Replaced {
  std::string destination;
  std::string backup;  // the old file, kept aside; empty when there was none
  std::string folder;  // synced once the install has ended
  std::string shown;   // the destination as the command line names it
};

// The install's state. It changes only with the ending signals held back, so
// that the handler below always finds it whole.
bool install_open = false;
std::string temporary;  // the copy being written
bool temporary_exists = false;
std::vector<Replaced> replaced;
std::optional<SignalsCaught> caught;

// Holds the ending signals back while the state changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Writes the folder's entries to the disk, so that a rename in it survives a
// power cut. Async-signal-safe. A file system that cannot sync a folder keeps
// its entries in order by itself; nothing is to be done there.
void SyncFolder(const char* folder) {
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void SyncFolders() {
  for (const Replaced& entry : replaced) SyncFolder(entry.folder.c_str());
}

// Puts the old file back in its place, or removes a file that was new.
// Async-signal-safe. Returns 0 or errno.
int PutBack(const Replaced& entry) {
  const int result = entry.backup.empty()
                         ? unlink(entry.destination.c_str())
                         : rename(entry.backup.c_str(), entry.destination.c_str());
  return result == 0 ? 0 : errno;
}

// Ctrl-C, a closed terminal or kill during an install: the game's files go
// back to what they were before the program ends by the signal.
void UndoAndDie(int signal_number) {
  if (temporary_exists) unlink(temporary.c_str());
  for (std::size_t i = replaced.size(); i-- > 0;) PutBack(replaced[i]);
  SyncFolders();
  DieBy(signal_number);
}

// Keeps the file now at `destination` under a name of its own beside it.
// A second hard link leaves the destination in place until the new file takes
// it; where the file system has none, the old file moves aside, and for a
// moment the destination is missing. Returns 0, with `backup` empty when there
// was no file, or errno.
int KeepAside(const std::string& destination, std::string& backup,
              bool& linked) {
  struct stat info;
  if (lstat(destination.c_str(), &info) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISDIR(info.st_mode)) return EISDIR;
  for (char attempt = '0'; attempt <= '9'; ++attempt) {
    std::string name = temporary + ".old";
    if (attempt != '0') name += attempt;
    if (linkat(AT_FDCWD, destination.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
      backup = name;
      linked = true;
      return 0;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    struct stat taken;
    if (lstat(name.c_str(), &taken) == 0) continue;
    if (rename(destination.c_str(), name.c_str()) != 0) return errno;
    backup = name;
    linked = false;
    return 0;
  }
  return EEXIST;
}

}  // namespace

bool InstallOpen() { return install_open; }

void BeginInstall() {
  caught.emplace();
  caught->AddEnding(UndoAndDie);
  install_open = true;
}

bool EndInstall(bool keep) {
  {
    const SignalsHeld held;
    if (keep) {
      for (const Replaced& entry : replaced) {
        if (!entry.backup.empty()) unlink(entry.backup.c_str());
      }
    } else {
      for (std::size_t i = replaced.size(); i-- > 0;) {
        // The old file stays under its temporary name: never lost.
        if (const int error = PutBack(replaced[i])) Fail(replaced[i].shown, error);
      }
    }
    SyncFolders();
    replaced.clear();
    install_open = false;
  }
  caught.reset();
  return keep;
}

int CreateTemporary(const std::string& destination) {
  const SignalsHeld held;
  temporary = destination + ".XXXXXX";
  const std::size_t slash = temporary.find_last_of('/');
  temporary.insert(slash == std::string::npos ? 0 : slash + 1, ".");
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temporary_exists = true;
  struct stat existing;
  mode_t mode;
  if (stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  return fd;
}

void DiscardTemporary() {
  const SignalsHeld held;
  if (temporary_exists) unlink(temporary.c_str());
  temporary_exists = false;
}

int PutInPlace(const std::string& destination, std::string_view shown) {
  Replaced entry = {destination, {}, FolderOf(destination), std::string(shown)};
  const SignalsHeld held;
  bool linked = false;
  int error = KeepAside(destination, entry.backup, linked);
  if (error == 0 && rename(temporary.c_str(), destination.c_str()) != 0) {
    error = errno;
    if (linked) {
      unlink(entry.backup.c_str());
    } else if (!entry.backup.empty()) {
      rename(entry.backup.c_str(), destination.c_str());
    }
  }
  if (error != 0) unlink(temporary.c_str());
  temporary_exists = false;
  if (error == 0) replaced.push_back(std::move(entry));
  return error;
}

}  // namespace platform
