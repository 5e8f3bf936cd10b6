// Windows: the COPY command line carried out by the program itself instead
// of the command interpreter, whose COPY writes into the destination file in
// place (through any link, and cut short by a full disk or Ctrl+C).
// Wide-character calls throughout, so that no folder name goes through the
// ANSI code page, and "\\?\" paths, which MAX_PATH does not limit.
#include <windows.h>

#include "platform/copy.h"
#include "platform/install.h"
#include "platform/win32_files.h"
#include "platform/win32_install.h"

namespace platform {
namespace {

// One copy runs at a time: its paths and its buffer, taken from the system
// on the first copy (as zero-filled data they would swell the program file).
struct Work {
  wchar_t source[kPathRoom];
  wchar_t destination[kPathRoom];
  wchar_t scratch[kPathRoom];
  // Large enough that the calls (each a trip through Wine's emulation)
  // are few, small enough to stay in the processor's cache: 4 MiB copied at
  // a third of this speed.
  char buffer[256 << 10];
};
Work* work = nullptr;

// What refuses the destination before anything is written: a folder in its
// place, and the read-only attribute, which Windows would enforce on the
// move but Wine does not.
DWORD CheckDestination() {
  const DWORD attributes = GetFileAttributesW(work->destination);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// Only a file on a disk is copied: a device or a pipe has no end to reach.
DWORD CheckSource(HANDLE in) {
  if (GetFileType(in) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(in, &info)) return GetLastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  return CheckDestination();
}

// Writes the copy beside the destination and flushes it to the disk, so that
// after a power cut the vehicle's file is whole, old or new. Returns 0 or the
// error code, with the temporary file gone on failure.
DWORD WriteTemporary(HANDLE in) {
  const HANDLE out = CreateTemporaryFor(work->destination);
  if (out == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = CopyContents(in, out, work->buffer, sizeof work->buffer);
  if (error == 0 && !FlushFileBuffers(out)) error = GetLastError();
  if (!CloseHandle(out) && error == 0) error = GetLastError();
  if (error != 0) DiscardTemporary();
  return error;
}

}  // namespace

bool CopyReplacing(std::string_view source, std::string_view destination) {
  if (!InstallOpen()) {
    BeginInstall();
    return EndInstall(CopyReplacing(source, destination));
  }
  if (work == nullptr) {
    void* memory = VirtualAlloc(nullptr, sizeof(Work), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (memory == nullptr) return Fail(destination, GetLastError());
    work = static_cast<Work*>(memory);
  }

  DWORD error = FullPath(source, work->source, work->scratch);
  if (error == 0) error = FullPath(destination, work->destination, work->scratch);
  if (error != 0) return Fail(destination, error);

  const HANDLE in =
      CreateFileW(work->source, GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return Fail(destination, GetLastError());
  error = CheckSource(in);
  if (error == 0) error = WriteTemporary(in);
  // Closed before the move: the source may be another link to the file the
  // destination names, and an open file cannot be replaced.
  CloseHandle(in);
  if (error == 0) error = PutInPlace(work->destination, destination);
  return error == 0 || Fail(destination, error);
}

}  // namespace platform
