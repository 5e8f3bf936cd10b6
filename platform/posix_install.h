// The POSIX layer's side of an install (install.h): the temporary file being
// written and the files already replaced, kept where a signal handler finds
// them whole.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates a new, empty file beside `destination` to hold its copy, with the
// permissions the destination has or a new file would get. Until it is put in
// place or discarded, a signal that ends the program removes it. Returns the
// descriptor, or -1 with errno set.
int CreateTemporary(const std::string& destination);

// Removes the temporary of a copy that failed.
void DiscardTemporary();

// Moves the finished temporary into the place of `destination`, keeping the
// file that was there aside until the install ends. Returns 0, or an errno
// value with the temporary removed and the destination as it was. `shown`
// names the destination as the command line does.
int PutInPlace(const std::string& destination, std::string_view shown);

bool InstallOpen();

}  // namespace platform
