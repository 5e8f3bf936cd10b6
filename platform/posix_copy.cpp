#include "platform/copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix_errors.h"
#include "platform/posix_signals.h"

namespace {

using platform::Missing;

// Says why a copy failed, as the Windows command interpreter would.
bool Fail(int error, Missing missing = Missing::kPath) {
  std::fprintf(stderr, "%s\n", platform::ErrorWords(error, missing));
  return false;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, where a late write error still shows; returns 0 or errno.
  int Close() {
    const int result = close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Copies everything from `in` to `out`; returns 0 or an errno value. The
// kernel moves the data where it can; plain reads and writes are the
// fallback for file systems that support neither way.
int CopyContents(int in, int out) {
#ifdef __linux__
  bool kernel_copy = true;
  while (kernel_copy) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
          errno != EOPNOTSUPP) {
        return errno;
      }
      kernel_copy = false;
    }
  }
  for (;;) {
    const ssize_t n = sendfile(out, in, nullptr, 1 << 30);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != ENOSYS) return errno;
      break;
    }
  }
#endif
  static char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) return errno;
      if (w > 0) done += w;
    }
  }
}

// A new, empty file beside `destination`, with the permissions the
// destination has or a new file would get.
int CreateTemporary(const std::string& destination, std::string& name) {
  name = destination + ".XXXXXX";
  const std::size_t slash = name.find_last_of('/');
  name.insert(slash == std::string::npos ? 0 : slash + 1, ".");
  const int fd = mkstemp(name.data());
  if (fd < 0) return -1;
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

// A source that is not there: is it the file or a folder on its way?
bool FailOnSource(const std::string& source, int error) {
  const std::size_t slash = source.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : source.substr(0, slash + 1);
  struct stat info;
  const bool folder_exists = stat(folder.c_str(), &info) == 0;
  return Fail(error, folder_exists ? Missing::kFile : Missing::kPath);
}

// ---- interruptions --------------------------------------------------------

// The temporary file while it exists, for a signal handler to remove. It is
// set and cleared only with the signals below blocked.
const char* volatile pending_temporary = nullptr;

void RemoveTemporaryAndDie(int signal_number) {
  if (pending_temporary != nullptr) unlink(pending_temporary);
  platform::DieBy(signal_number);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : platform::kEndingSignals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Holds the ending signals back while the temporary file's name and its
// existence change together.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = EndingSignals();
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Windows shows a file without its owner's write permission as read-only,
// and COPY refuses to replace a read-only file, even for an administrator.
// The destination is looked at itself: a link in its place is replaced.
bool IsReadOnly(const std::string& destination) {
  struct stat info;
  return lstat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & S_IWUSR) == 0;
}

}  // namespace

namespace platform {

bool CopyReplacing(std::string_view source_path,
                   std::string_view destination_path) {
  const std::string source(source_path);
  const std::string destination(destination_path);
  // Without O_NONBLOCK a FIFO would hold us in open until a writer came.
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) return FailOnSource(source, errno);
  struct stat info;
  if (fstat(in.get(), &info) != 0) return Fail(errno);
  if (!S_ISREG(info.st_mode)) return Fail(EACCES);
  fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  if (IsReadOnly(destination)) return Fail(EACCES);

  // A signal that ends the program first removes the temporary file, so
  // that an interrupted copy leaves nothing behind.
  platform::SignalsCaught caught;
  caught.AddEnding(RemoveTemporaryAndDie);
  std::string temporary;
  int out_fd;
  int create_error;
  {
    const SignalsHeld held;
    out_fd = CreateTemporary(destination, temporary);
    create_error = errno;
    if (out_fd >= 0) pending_temporary = temporary.c_str();
  }
  Fd out(out_fd);
  if (out.get() < 0) return Fail(create_error);

  int error = CopyContents(in.get(), out.get());
  if (error == 0) error = out.Close();
  {
    const SignalsHeld held;
    if (error == 0 && rename(temporary.c_str(), destination.c_str()) != 0) {
      error = errno;
    }
    if (error != 0) unlink(temporary.c_str());
    pending_temporary = nullptr;
  }
  if (error != 0) return Fail(error);
  return true;
}

}  // namespace platform
