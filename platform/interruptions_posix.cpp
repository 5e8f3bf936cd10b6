#include <signal.h>

#include <optional>

#include "platform/interruptions.h"
#include "platform/signals_posix.h"

namespace platform {
namespace {

void (*settle_hook)() = nullptr;
std::optional<SignalsCaught> caught;
int held_depth = 0;
sigset_t before_held;

// The ending signals are blocked while this runs (signals_posix.cpp).
void SettleAndDie(int signal_number) {
  if (settle_hook != nullptr) settle_hook();
  DieBy(signal_number);
}

}  // namespace

void CatchInterruptions(void (*settle)()) {
  HoldInterruptions();
  settle_hook = settle;
  caught.emplace();
  caught->AddEnding(SettleAndDie);
  LetInterruptionsThrough();
}

void StopCatchingInterruptions() {
  HoldInterruptions();
  caught.reset();
  settle_hook = nullptr;
  LetInterruptionsThrough();
}

void HoldInterruptions() {
  if (held_depth++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  sigprocmask(SIG_BLOCK, &set, &before_held);
}

void LetInterruptionsThrough() {
  if (--held_depth > 0) return;
  sigprocmask(SIG_SETMASK, &before_held, nullptr);
}

}  // namespace platform
