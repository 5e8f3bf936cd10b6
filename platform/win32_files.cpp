// Windows: the file operations of an install (files.h), in wide-character
// calls throughout, so that no folder name goes through the ANSI code page,
// and on "\\?\" paths, which MAX_PATH does not limit.
#include <windows.h>

#include "platform/files.h"
#include "platform/win32_support.h"

namespace platform::files {
namespace {

wchar_t scratch[kPathRoom];
wchar_t pattern[kPathRoom];  // a folder's entries, for FindFirstFileW
// Large enough that the calls (each a trip through Wine's emulation) are
// few, small enough to stay in the processor's cache.
char buffer[256 << 10];

// Interruptions arrive on a thread of the console's own; this guard keeps
// them out while the install's record changes.
CRITICAL_SECTION guard;
bool guard_ready = false;
void (*settle_hook)() = nullptr;

void PrepareGuard() {
  if (guard_ready) return;
  InitializeCriticalSection(&guard);
  guard_ready = true;
}

// Ctrl+C, Ctrl+Break or the console window closing: the install is settled
// before the default handler ends the process. The guard stays taken, so
// that the install cannot move anything meanwhile.
BOOL WINAPI OnConsoleEnd(DWORD) {
  EnterCriticalSection(&guard);
  if (settle_hook != nullptr) settle_hook();
  return FALSE;
}

Error Attributes(const PathChar* path, DWORD& attributes) {
  attributes = GetFileAttributesW(path);
  return attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
}

}  // namespace

Error SystemPath(std::string_view written, PathChar* path) {
  return FullPath(written, path, scratch);
}

bool NameTaken(Error error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}
Error TooLong() { return ERROR_FILENAME_EXCED_RANGE; }
Error NoRoom() { return ERROR_NOT_ENOUGH_MEMORY; }

unsigned long OwnId() { return GetCurrentProcessId(); }

bool Running(unsigned long id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void ForEachName(const PathChar* folder, void (*visit)(const PathChar*, void*),
                 void* context) {
  const int length = lstrlenW(folder);
  if (length + 3 > static_cast<int>(kPathRoom)) return;
  lstrcpyW(pattern, folder);
  lstrcpyW(pattern + length, L"\\*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    visit(found.cFileName, context);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

Error OpenSource(const PathChar* path, Handle& in) {
  in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return GetLastError();
  Error error = 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(in) != FILE_TYPE_DISK) {
    error = ERROR_ACCESS_DENIED;
  } else if (!GetFileInformationByHandle(in, &info)) {
    error = GetLastError();
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = ERROR_ACCESS_DENIED;
  }
  if (error != 0) CloseHandle(in);
  return error;
}

// The read-only attribute is checked here: Windows would enforce it on the
// move, but Wine does not.
Error CheckDestination(const PathChar* path) {
  DWORD attributes = 0;
  if (const Error error = Attributes(path, attributes)) {
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// The new file takes the permissions of its folder, as a copy does.
Error CreateNew(const PathChar* path, const PathChar*, Handle& out) {
  // FILE_SHARE_DELETE: Ctrl+C may remove it while it is being written.
  out = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  return out == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

Error CopyAll(Handle in, Handle out, bool& reading) {
  return CopyContents(in, out, buffer, sizeof buffer, reading);
}

Error Flush(Handle file) { return FlushFileBuffers(file) ? 0 : GetLastError(); }
Error Close(Handle file) { return CloseHandle(file) ? 0 : GetLastError(); }

Error AwaitReplaceable(const PathChar* file) {
  DWORD attributes = 0;
  if (Attributes(file, attributes) != 0) return 0;
  return WaitUntilReplaceable(file);
}

Error KeepAside(const PathChar* file, const PathChar* aside, Kept& kept) {
  kept = Kept::kNothing;
  DWORD attributes = 0;
  if (const Error error = Attributes(file, attributes)) {
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  // Waited for first: a hard link to a file another program holds could not
  // be removed again.
  if (const Error error = WaitUntilReplaceable(file)) return error;
  if (CreateHardLinkW(aside, file, nullptr)) {
    kept = Kept::kLinked;
    return 0;
  }
  const Error error = GetLastError();
  if (NameTaken(error)) return error;
  // No hard links here (FAT, say): the file itself moves aside. Wine moves
  // the file a symbolic link leads to instead of the link, which is why the
  // link is tried first.
  const Error moved = MoveWaitingOutHolds(file, aside, MOVEFILE_WRITE_THROUGH);
  if (moved == 0) kept = Kept::kMoved;
  return moved;
}

Error Replace(const PathChar* from, const PathChar* to) {
  return MoveWaitingOutHolds(from, to,
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

Error Remove(const PathChar* path) { return DeleteWaitingOutHolds(path); }

// Every move is made with MOVEFILE_WRITE_THROUGH: it has reached the disk
// when the call returns, and Windows keeps its folders' entries itself.
void SyncFolderOf(const PathChar*) {}

void CatchInterruptions(void (*settle)()) {
  static bool handler_set = false;
  PrepareGuard();
  EnterCriticalSection(&guard);
  settle_hook = settle;
  LeaveCriticalSection(&guard);
  if (!handler_set) handler_set = SetConsoleCtrlHandler(OnConsoleEnd, TRUE) != 0;
}

void StopCatchingInterruptions() {
  PrepareGuard();
  EnterCriticalSection(&guard);
  settle_hook = nullptr;
  LeaveCriticalSection(&guard);
}

void HoldInterruptions() {
  PrepareGuard();
  EnterCriticalSection(&guard);
}

void LetInterruptionsThrough() { LeaveCriticalSection(&guard); }

void Report(std::string_view shown, Error error, const PathChar*) {
  ReportError(shown, error);
}

}  // namespace platform::files
