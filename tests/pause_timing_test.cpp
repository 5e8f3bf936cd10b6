// The real program's three waits, measured between the outputs they
// separate. The bounds are loose above so that a busy machine cannot fail
// them, and tight below so that a missing pause cannot pass.
#include <gtest/gtest.h>

#include "support/game_folder.h"
#include "support/target.h"

namespace {

constexpr double kSlack = 4.0;

void ExpectPause(const char* what, double seconds, double from, double to) {
  ASSERT_GE(from, 0) << what;
  ASSERT_GE(to, 0) << what;
  EXPECT_GE(to - from, seconds * 0.95) << what;
  EXPECT_LE(to - from, seconds + kSlack) << what;
}

TEST(Pauses, StartMenuAndFarewell) {
  GameFolder game;
  const ChildResult run = RunSwitcher(game, "1\nq\ny\n", 120);
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.exit_status, 0) << run.err;

  ExpectPause("before the language menu", 2,
              FirstSeen(run, "Loading Language Menu..."),
              FirstSeen(run, "Please select the language"));
  ExpectPause("before the vehicle menu", 15,
              FirstSeen(run, "Loading Program...\n"),
              FirstSeen(run, "Select the Car"));
  ExpectPause("after the farewell", 1,
              FirstSeen(run, "Programmed by Corvinhale\n"), run.exit_seconds);
}

}  // namespace
