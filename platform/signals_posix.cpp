#include "platform/signals_posix.h"

namespace platform {

sigset_t changed_signals;

struct sigaction Catch(int signal_number, void (*handler)(int)) {
  struct sigaction previous = {};
  sigaction(signal_number, nullptr, &previous);
  if (previous.sa_handler != SIG_IGN) {
    struct sigaction action = {};
    action.sa_handler = handler;
    // One handler is not interrupted by another ending signal.
    sigemptyset(&action.sa_mask);
    for (int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
    sigaction(signal_number, &action, nullptr);
  }
  return previous;
}

void DieBy(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

}  // namespace platform
