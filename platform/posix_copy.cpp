#include "platform/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/install.h"
#include "platform/posix_errors.h"
#include "platform/posix_install.h"
#include "platform/posix_paths.h"

namespace {

using platform::Missing;
using platform::NativePath;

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

// A source that is not there: is it the file or a folder on its way?
Missing WhatIsMissing(const std::string& source) {
  const std::size_t slash = source.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : source.substr(0, slash + 1);
  struct stat info;
  return stat(folder.c_str(), &info) == 0 ? Missing::kFile : Missing::kPath;
}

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

bool CopyReplacing(std::string_view source_written,
                   std::string_view destination_written) {
  if (!InstallOpen()) {
    BeginInstall();
    return EndInstall(CopyReplacing(source_written, destination_written));
  }
  const std::string source = NativePath(source_written);
  const std::string destination = NativePath(destination_written);
  // Without O_NONBLOCK a FIFO would hold us in open until a writer came.
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) {
    const int error = errno;
    return Fail(destination_written, error, WhatIsMissing(source));
  }
  struct stat info;
  if (fstat(in.get(), &info) != 0) return Fail(destination_written, errno);
  if (!S_ISREG(info.st_mode)) return Fail(destination_written, EACCES);
  fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  if (IsReadOnly(destination)) return Fail(destination_written, EACCES);

  Fd out(CreateTemporary(destination));
  if (out.get() < 0) return Fail(destination_written, errno);
  int error = CopyContents(in.get(), out.get());
  // The data reach the disk before the file takes the old one's place:
  // after a power cut the vehicle's file is whole, old or new.
  if (error == 0 && fsync(out.get()) != 0) error = errno;
  if (error == 0) error = out.Close();
  if (error != 0) {
    DiscardTemporary();
    return Fail(destination_written, error);
  }
  error = PutInPlace(destination, destination_written);
  return error == 0 || Fail(destination_written, error);
}

}  // namespace platform
