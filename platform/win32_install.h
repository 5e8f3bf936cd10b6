// The Windows layer's side of an install (install.h): the temporary file being
// written and the files already replaced, guarded so that the console's
// Ctrl+C, Ctrl+Break and close, which arrive on a thread of their own, find
// them whole and put the game's files back.
#pragma once

#include <windows.h>

#include <string_view>

namespace platform {

bool InstallOpen();

// CreateTemporary beside `destination`, recorded so that Ctrl+C removes it.
HANDLE CreateTemporaryFor(const wchar_t* destination);

// Removes the temporary of a copy that failed.
void DiscardTemporary();

// Moves the finished temporary into the place of `destination`, keeping the
// file that was there aside until the install ends. Returns 0, or the error
// code with the temporary removed and the destination as it was. `shown`
// names the destination in messages; it must outlive the install.
DWORD PutInPlace(const wchar_t* destination, std::string_view shown);

}  // namespace platform
