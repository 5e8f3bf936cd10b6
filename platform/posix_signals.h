// Signal handling shared by the POSIX command layer's files. Its handlers put
// back what the program changed (the terminal's modes, a half-written file)
// and then end or stop the process as the signal's default action would.
#pragma once

#include <signal.h>

namespace platform {

// Signals whose disposition the program changed from the default for its
// whole run; a viewer it starts gets them back at their defaults.
extern sigset_t changed_signals;

// Sets `handler` (async-signal-safe) for `signal_number` unless the signal
// is ignored: whoever started us ignored it on purpose (nohup, for one).
// Returns the previous action, to be put back with sigaction.
struct sigaction Catch(int signal_number, void (*handler)(int));

// From a handler: acts on `signal_number` as if it had never been caught;
// for a stop signal, returns once the process is continued.
void DieBy(int signal_number);

}  // namespace platform
