// The Windows layer's file helpers: full paths for the wide-character calls,
// names beside a file, moves that wait out a brief hold, and the message of a
// failed copy.
#pragma once

#include <windows.h>

#include <string_view>

namespace platform {

// The longest path the wide-character calls take, with its terminator.
constexpr DWORD kPathRoom = 32768;

// The command line's path (UTF-8, relative to the working folder) made full
// and given the "\\?\" prefix ("\\?\UNC\" for a share), which MAX_PATH does
// not limit. `path` and `scratch` hold kPathRoom characters each. Returns 0 or
// the error code: a path that does not fit kPathRoom is refused.
DWORD FullPath(std::string_view written, wchar_t* path, wchar_t* scratch);

// Creates a new, empty file for writing beside `beside`, named like it with
// ".~PID.N.tmp" added, where N is the first digit whose name no file has (one
// may be left by an earlier process of the same id). Its name goes to `name`
// (kPathRoom characters). Returns the handle, or INVALID_HANDLE_VALUE with the
// last error set.
HANDLE CreateTemporary(const wchar_t* beside, wchar_t* name);

// Keeps `file` under a new name beside it, ".~PID.N.old" added, which goes
// to `aside` (kPathRoom characters). A second hard link keeps the file in its
// place meanwhile (`linked`); where the file system has none, the file moves
// aside. A link in the file's place is never moved: Wine would move the file
// it leads to. Returns 0 or the error code.
DWORD KeepAside(const wchar_t* file, wchar_t* aside, bool& linked);

// MoveFileExW, tried again with growing sleeps for about two seconds while it
// is refused as a virus scanner or the search indexer refuses it when it
// holds the file for a moment. Returns 0 or the error code.
DWORD MoveWaitingOutHolds(const wchar_t* from, const wchar_t* to, DWORD flags);

// DeleteFileW, tried again as above. Returns 0 or the error code.
DWORD DeleteWaitingOutHolds(const wchar_t* file);

// Waits, as above, until no other program holds `file` open in a way that
// keeps it from being replaced (the running game, say). Returns 0 or the
// error code.
DWORD WaitUntilReplaceable(const wchar_t* file);

using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// Copies everything from `in` to `out` through `buffer`, writing with
// `write`; returns 0 or the error code.
DWORD CopyContents(HANDLE in, HANDLE out, char* buffer, DWORD size,
                   WriteCall write = WriteFile);

// Writes the text to standard error: to a console as it is, elsewhere in the
// console's code page, as the command interpreter writes.
void WriteError(const wchar_t* text, DWORD length);

// Writes "FILE: WORDS" to standard error, the file as the command line names
// it and the system's own words for `error`, in the player's language.
// Returns false, for a failed copy to return.
bool Fail(std::string_view file, DWORD error);

}  // namespace platform
