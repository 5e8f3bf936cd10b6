// What the dialogue needs from the operating system. Each platform has one
// implementation file, and the build picks the one for its target.
#pragma once

namespace platform {

// Makes standard output carry the dialogue's bytes unchanged.
void PrepareConsole();

void SleepMs(unsigned milliseconds);

// Carries out one of the dialogue's command lines
//   COPY "SOURCE" "DESTINATION" > NUL
//   CALL "PICTURE"
//   PAUSE > NUL
// and returns true when it succeeded. Errors go to standard error. Any other
// line is refused, as the command interpreter refuses a line it cannot read
// ("The syntax of the command is incorrect."), and counts as a failure.
bool RunCommand(const char* command_line);

}  // namespace platform
