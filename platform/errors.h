// The program's error lines, on standard error.
#pragma once

#include <string_view>

#include "platform/system.h"

namespace platform {

// Writes "FILE: WORDS": the file as the command line names it and the
// system's own words for `error` (on Windows in the player's language; on
// POSIX the words Windows has for it). `path` is that file's system path,
// by which POSIX tells a missing file from a missing folder; may be null.
void Report(std::string_view shown, Error error, const PathChar* path);

// Writes one line of the program's own (UTF-8), ended as the system ends
// lines.
void ReportLine(std::string_view line);

}  // namespace platform
