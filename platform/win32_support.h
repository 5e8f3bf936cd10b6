// The Windows layer's helpers beneath its file operations (win32_files.cpp):
// full paths for the wide-character calls, calls that wait out a brief hold,
// the copy loop, and error lines.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/files.h"

namespace platform {

using files::kPathRoom;

// The command line's path (UTF-8, relative to the working folder) made full
// and given the "\\?\" prefix ("\\?\UNC\" for a share), which MAX_PATH does
// not limit. `path` and `scratch` hold kPathRoom characters each. Returns 0 or
// the error code: a path that does not fit kPathRoom is refused.
DWORD FullPath(std::string_view written, wchar_t* path, wchar_t* scratch);

// Whether an error is the refusal of a file that another program holds for a
// moment, as a virus scanner or the search indexer does.
inline bool IsHold(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Tries `attempt` (which returns 0 or an error code) again with growing
// pauses, about two seconds in all, for as long as it meets a hold; any other
// outcome is returned at once. Returns 0 or the last error code.
template <typename Attempt, typename Pause = void(WINAPI*)(DWORD)>
DWORD Patiently(Attempt attempt, Pause pause = Sleep) {
  constexpr DWORD kPatience = 2000;  // milliseconds in all
  DWORD waited = 0;
  for (DWORD step = 10;; step *= 2) {
    const DWORD error = attempt();
    if (!IsHold(error) || waited >= kPatience) return error;
    if (step > kPatience - waited) step = kPatience - waited;
    pause(step);
    waited += step;
  }
}

// MoveFileExW and DeleteFileW, waiting out a hold. Return 0 or the error code.
DWORD MoveWaitingOutHolds(const wchar_t* from, const wchar_t* to, DWORD flags);
DWORD DeleteWaitingOutHolds(const wchar_t* file);

// Waits out a hold until no other program keeps `file` from being replaced
// (the running game, say). Returns 0 or the error code.
DWORD WaitUntilReplaceable(const wchar_t* file);

using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// Copies everything from `in` to `out` through `buffer`, writing with
// `write`; returns 0 or the error code, `reading` set when reading failed.
DWORD CopyContents(HANDLE in, HANDLE out, char* buffer, DWORD size,
                   bool& reading, WriteCall write = WriteFile);

// Writes the text to standard error: to a console as it is, elsewhere in the
// console's code page, as the command interpreter writes.
void WriteError(const wchar_t* text, DWORD length);

// Writes "FILE: WORDS" to standard error, the file as the command line names
// it and the system's own words for `error`, in the player's language.
void ReportError(std::string_view file, DWORD error);

}  // namespace platform
