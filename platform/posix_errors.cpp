#include "platform/posix_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

const char* ErrorWords(int error, Missing missing) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return missing == Missing::kFile
                 ? "The system cannot find the file specified."
                 : "The system cannot find the path specified.";
    case EACCES:
    case EPERM:
    case ENXIO:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return "Access is denied.";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "There is not enough space on the disk.";
    default:
      return std::strerror(error);
  }
}

}  // namespace platform

namespace platform {

bool Fail(std::string_view file, int error, Missing missing) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(file.size()), file.data(),
               ErrorWords(error, missing));
  return false;
}

}  // namespace platform
