#include "platform/win32_install.h"

#include "platform/install.h"
#include "platform/win32_files.h"

namespace platform {
namespace {

// An install replaces the vehicle's two files; room for a few more.
constexpr int kMostReplaced = 4;

struct Replaced {
  wchar_t destination[kPathRoom];
  wchar_t backup[kPathRoom];  // the old file, kept aside; empty if none
  bool linked;                // the backup is a second link to it
  std::string_view shown;
};

// Taken from the system on the first install: as zero-filled data they would
// swell the program file.
struct State {
  wchar_t temporary[kPathRoom];
  Replaced replaced[kMostReplaced];
};
State* state = nullptr;

// Guards everything below between the copies and the console handler.
CRITICAL_SECTION guard;
bool install_open = false;
bool temporary_exists = false;
int replaced_count = 0;

DWORD PutBack(const Replaced& entry) {
  if (entry.backup[0] == L'\0') {
    return DeleteWaitingOutHolds(entry.destination);
  }
  return MoveWaitingOutHolds(entry.backup, entry.destination,
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Ctrl+C, Ctrl+Break or the console window closing: the process is about to
// end, so the half-written file goes and the game's files go back to what
// they were. The guard stays taken, so that the copy cannot move anything
// meanwhile; the default handler then ends the process.
BOOL WINAPI OnConsoleEnd(DWORD) {
  EnterCriticalSection(&guard);
  if (temporary_exists) DeleteWaitingOutHolds(state->temporary);
  temporary_exists = false;
  while (replaced_count > 0) PutBack(state->replaced[--replaced_count]);
  return FALSE;
}

}  // namespace

bool InstallOpen() { return install_open; }

void BeginInstall() {
  static bool prepared = false;
  if (!prepared) {
    prepared = true;
    // Without room nothing can be recorded, and every copy fails.
    state = static_cast<State*>(VirtualAlloc(
        nullptr, sizeof(State), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    InitializeCriticalSection(&guard);
    SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  }
  install_open = true;
}

bool EndInstall(bool keep) {
  EnterCriticalSection(&guard);
  for (int i = replaced_count; i-- > 0;) {
    const Replaced& entry = state->replaced[i];
    if (keep) {
      if (entry.backup[0] != L'\0') DeleteWaitingOutHolds(entry.backup);
    } else if (const DWORD error = PutBack(entry)) {
      // The old file stays under its temporary name: never lost.
      Fail(entry.shown, error);
    }
  }
  replaced_count = 0;
  install_open = false;
  LeaveCriticalSection(&guard);
  return keep;
}

HANDLE CreateTemporaryFor(const wchar_t* destination) {
  if (state == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  EnterCriticalSection(&guard);
  const HANDLE file = CreateTemporary(destination, state->temporary);
  const DWORD error = GetLastError();
  temporary_exists = file != INVALID_HANDLE_VALUE;
  LeaveCriticalSection(&guard);
  SetLastError(error);
  return file;
}

void DiscardTemporary() {
  EnterCriticalSection(&guard);
  if (temporary_exists) DeleteWaitingOutHolds(state->temporary);
  temporary_exists = false;
  LeaveCriticalSection(&guard);
}

DWORD PutInPlace(const wchar_t* destination, std::string_view shown) {
  if (replaced_count == kMostReplaced) {
    DiscardTemporary();
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  EnterCriticalSection(&guard);
  Replaced& entry = state->replaced[replaced_count];
  lstrcpynW(entry.destination, destination, kPathRoom);
  entry.backup[0] = L'\0';
  entry.shown = shown;
  DWORD error = 0;
  if (GetFileAttributesW(destination) != INVALID_FILE_ATTRIBUTES) {
    // Checked first: a hard link to a held file could not be deleted again.
    error = WaitUntilReplaceable(destination);
    if (error == 0) error = KeepAside(destination, entry.backup, entry.linked);
    if (error != 0) entry.backup[0] = L'\0';
  }
  if (error == 0) {
    error = MoveWaitingOutHolds(state->temporary, destination,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (error != 0 && entry.backup[0] != L'\0') {
      // The old file is still in its place, or goes back there.
      if (entry.linked) {
        DeleteWaitingOutHolds(entry.backup);
      } else {
        PutBack(entry);
      }
    }
  }
  if (error == 0) {
    ++replaced_count;
  } else {
    DeleteWaitingOutHolds(state->temporary);
  }
  temporary_exists = false;
  LeaveCriticalSection(&guard);
  return error;
}

}  // namespace platform
