// The player's terminal (a console on Windows) as the dialogue needs it from
// the system: readied once, slept in for the pauses, and waited on for a key.
#pragma once

namespace platform {

// Readies the process for the dialogue; called once before anything is
// shown. On POSIX it only sets signal dispositions: SIGPIPE and SIGXFSZ are
// ignored (unless whoever started the program changed them), so that a
// closed output or a file size limit shows as a failed write rather than
// ending the program mid-install; a viewer it starts gets them back at their
// defaults. On Windows it makes standard output binary (no CR added before
// each LF) and fully buffered, each text flushed whole.
void PrepareTerminal();

// Sleeps for the dialogue's pauses.
void SleepMs(unsigned milliseconds);

// Carries out "PAUSE > NUL": waits for one key press without showing a
// prompt. On Windows the command interpreter gets `command_line` itself.
// Natively the key is waited for only at a terminal; piped input is not
// touched, since a character taken from it would be a later answer.
bool WaitForKey(const char* command_line);

}  // namespace platform
