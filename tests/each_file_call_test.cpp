// The native program ended at each file call of an install in turn, through
// a preloaded library that counts the calls on the game's files and at the
// N-th kills the program outright (as a crash or a power cut would), or
// makes the call and then sends it SIGTERM, for every N until an install
// runs to its end.
//
// Killed, it can put nothing back, yet the vehicle holds one whole design,
// old or new, in both its files, except at the one call between the two
// replacements; no file is lost; and the next install succeeds and clears
// whatever was left. Sent SIGTERM, it settles the install on its way out:
// both files old, or both new once the switch is complete, and nothing left.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/expected_texts.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

constexpr Variant kInstalled = Variant::kZivil;

// What the vehicle's two files hold.
enum class Design { kOld, kNew, kMixed, kBroken };

Design Held(const GameFolder& game) {
  const std::string model = ReadFile(game.model());
  const std::string licence = ReadFile(game.licence());
  const bool old_model = model == kOriginalModel;
  const bool new_model = model == ModelOf(kInstalled);
  const bool old_licence = licence == kOriginalLicence;
  const bool new_licence = licence == LicenceOf(kInstalled);
  if (old_model && old_licence) return Design::kOld;
  if (new_model && new_licence) return Design::kNew;
  // The model is replaced first: only this half is a moment of the switch.
  if (new_model && old_licence) return Design::kMixed;
  return Design::kBroken;
}

struct Ending {
  const char* name;
  const char* fault;  // as the library's SWITCHER_LIBC_FAULT takes it
  int signal_number;
};

void PrintTo(const Ending& tc, std::ostream* os) { *os << tc.name; }

class EachFileCall : public testing::TestWithParam<Ending> {};

// One run of the English road with the fault at the `at`-th file call.
// Returns whether the fault struck.
bool RunEndedAt(const GameFolder& game, const Ending& ending, int at,
                ChildResult& result) {
  ChildLaunch launch = SwitcherLaunch(game);
  launch.input = EnglishRoadInput(kInstalled);
  const fs::path note = game.root() / "fault-struck";
  fs::remove(note);
  Preload(launch, FILE_CALL_FAULTS_LIBRARY);
  launch.env_set.push_back(std::string("SWITCHER_LIBC_FAULT=") + ending.fault);
  launch.env_set.push_back("SWITCHER_LIBC_FAULT_AT=" + std::to_string(at));
  launch.env_set.push_back("SWITCHER_LIBC_FAULT_BELOW=" + game.root().string());
  launch.env_set.push_back("SWITCHER_LIBC_FAULT_NOTE=" + note.string());
  result = RunChild(launch);
  return fs::exists(note);
}

TEST_P(EachFileCall, LeavesAWholeDesignAndTheNextInstallClearsUp) {
  const Ending& ending = GetParam();
  int mixed = 0;
  bool switched = false;
  int at = 1;
  for (;; ++at) {
    SCOPED_TRACE("ended at file call " + std::to_string(at));
    GameFolder game;
    ChildResult result;
    if (!RunEndedAt(game, ending, at, result)) {
      // Every call was made: this run is an ordinary install.
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(Held(game), Design::kNew);
      break;
    }
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, ending.signal_number);

    const Design design = Held(game);
    EXPECT_NE(design, Design::kBroken) << "a file is lost or half written";
    if (ending.signal_number == SIGKILL) {
      mixed += design == Design::kMixed;
    } else {
      EXPECT_NE(design, Design::kMixed);
      EXPECT_EQ(game.VehicleListing(), kVehicleFiles) << "left behind";
      // Once the switch is complete, the new design stays.
      if (switched) {
        EXPECT_EQ(design, Design::kNew);
      }
      switched |= design == Design::kNew;
    }

    const ChildResult again = RunSwitcher(game, EnglishRoadInput(kInstalled));
    EXPECT_EQ(again.exit_status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(Held(game), Design::kNew);
    EXPECT_EQ(game.VehicleListing(), kVehicleFiles)
        << "the next install left what was left";
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(at, 10) << "too few file calls were counted to have tested much";
  EXPECT_LE(mixed, 1) << "the vehicle was half switched at more than one call";
}

INSTANTIATE_TEST_SUITE_P(
    Install, EachFileCall,
    testing::Values(Ending{"Killed", "kill", SIGKILL},
                    Ending{"Terminated", "term", SIGTERM}),
    [](const testing::TestParamInfo<Ending>& run) {
      return std::string(run.param.name);
    });

}  // namespace
