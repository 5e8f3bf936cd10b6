#pragma once

#include <string>

// Replaces `destination` with a copy of `source`, the way the Windows COPY
// command would, and returns whether it succeeded. The copy is written beside
// the destination and renamed over it, so a failure never leaves a
// half-written destination behind. On failure the reason goes to standard
// error in the command interpreter's words.
bool CopyReplacing(const std::string& source, const std::string& destination);
