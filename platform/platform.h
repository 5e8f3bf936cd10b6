// What the dialogue needs from the operating system. Each platform has one
// implementation file, and the build picks the one for its target.
#pragma once

namespace platform {

// Readies the process for the dialogue; called once before anything is
// shown. On POSIX it only sets signal dispositions: SIGPIPE and SIGXFSZ are
// ignored (unless whoever started the program changed them), so that a
// closed output or a file size limit shows as a failed write rather than
// ending the program mid-install; a viewer it starts gets them back at their
// defaults. On Windows it makes standard output binary (no CR added before
// each LF) and fully buffered, each text flushed whole.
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
