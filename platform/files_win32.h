// The copy loop beneath the Windows file operations (files_win32.cpp).
#pragma once

#include <windows.h>

namespace platform {

using WriteCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// Copies everything from `in` to `out` through `buffer`, writing with
// `write` (WriteFile); returns 0 or the error code, `reading` set when
// reading failed.
DWORD CopyContents(HANDLE in, HANDLE out, char* buffer, DWORD size,
                   bool& reading, WriteCall write);

}  // namespace platform
