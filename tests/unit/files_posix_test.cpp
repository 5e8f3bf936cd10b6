// Whether a run that left side files still runs, asked of processes the
// program may not signal: another user's run of it is alive all the same,
// and its files are not cleared. Dropping to another user needs root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace {

// "nobody" on Debian: a user who may signal none of root's processes.
constexpr uid_t kNobody = 65534;

// Runs `ask` in a child dropped to kNobody; its answer, or -1 when the
// child could not drop to that user.
int AskedAsAnotherUser(bool (*ask)(pid_t), pid_t about) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(ask(about) ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status);
}

TEST(RunningAsRoot, AProcessOfAnotherUserCountsAsRunning) {
  ASSERT_EQ(geteuid(), 0u) << "the test drops a child to another user, which needs root";
  const pid_t root_process = getpid();
  // The child may not signal it: the question meets EPERM.
  EXPECT_EQ(AskedAsAnotherUser(
                [](pid_t about) { return kill(about, 0) != 0 && errno == EPERM; },
                root_process),
            1);
  EXPECT_EQ(AskedAsAnotherUser(
                [](pid_t about) { return platform::Running(static_cast<unsigned long>(about)); },
                root_process),
            1)
      << "a live run of another user's was taken for ended: its files would be cleared";
}

TEST(Running, AnEndedProcessDoesNot) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(platform::Running(static_cast<unsigned long>(child)));
  EXPECT_TRUE(platform::Running(static_cast<unsigned long>(getpid())));
  // 0 would name the caller's own process group.
  EXPECT_FALSE(platform::Running(0));
}

}  // namespace
