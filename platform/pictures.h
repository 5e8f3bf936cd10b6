// Opening a design's picture in the desktop's program for it.
#pragma once

#include <string_view>

namespace platform {

// Carries out `command_line`, "CALL "PICTURE"", whose picture is `picture`
// as written there. On Windows the command interpreter gets the line itself
// and opens the picture in the program associated with it. Natively the
// desktop's opener (xdg-open) is started from an absolute PATH entry and
// not waited for: the viewer stays open as long as the player likes.
// Returns whether the picture is being opened; a failure is on standard
// error.
bool OpenPicture(std::string_view picture, const char* command_line);

}  // namespace platform
