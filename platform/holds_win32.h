// Files another program holds for a moment, as a virus scanner or the
// search indexer does: the calls that replace or remove a file wait such a
// hold out, about two seconds each time, and give up on anything else at
// once.
#pragma once

#include <windows.h>

namespace platform {

// Whether an error is the refusal of a file that another program holds.
inline bool IsHold(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// Tries `attempt` (which returns 0 or an error code) again, with growing
// calls of `pause`, about two seconds in all, for as long as it meets a
// hold; any other outcome is returned at once. Returns 0 or the last error.
template <typename Attempt, typename Pause>
DWORD Patiently(Attempt attempt, Pause pause) {
  constexpr DWORD kPatience = 2000;  // milliseconds in all
  DWORD waited = 0;
  for (DWORD step = 10;; step *= 2) {
    const DWORD error = attempt();
    if (!IsHold(error) || waited >= kPatience) return error;
    if (step > kPatience - waited) step = kPatience - waited;
    pause(step);
    waited += step;
  }
}

// MoveFileExW and DeleteFileW, waiting out a hold. Return 0 or the error code.
DWORD MoveWaitingOutHolds(const wchar_t* from, const wchar_t* to, DWORD flags);
DWORD DeleteWaitingOutHolds(const wchar_t* file);

// Waits until no other program keeps `file` from being replaced (the
// running game, say). Returns 0 or the error code.
DWORD WaitUntilReplaceable(const wchar_t* file);

}  // namespace platform
