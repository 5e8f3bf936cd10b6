// The program ended from outside while it copies the design's files: Ctrl+C
// (under Wine the console's event), and natively the other signals that end
// a program. Whichever copy it is in, the vehicle's two files are as they
// were before the install, with nothing left beside them. Killed outright,
// as by a crash, the program can put nothing back, but loses nothing: the
// old files are still there, at worst beside their places.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

enum class During { kModelCopy, kLicenceCopy };

struct Interruption {
  const char* name;
  int signal_number;
  During during;
};

void PrintTo(const Interruption& tc, std::ostream* os) { *os << tc.name; }

// Whether the copy of `file` is being written beside it: a name that begins
// with the file's and is no old file kept aside.
bool BeingCopied(const fs::path& file) {
  const std::string own = file.filename().string();
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    const bool temporary = name.rfind("." + own + ".", 0) == 0 ||
                           name.rfind(own + ".~", 0) == 0;
    const bool old = name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0;
    if (temporary && !old) return true;
  }
  return false;
}

class Interrupted : public testing::TestWithParam<Interruption> {};

// Everything the vehicle's folders hold, whatever the names.
std::vector<std::string> ContentsBelow(const fs::path& folder) {
  std::vector<std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) contents.push_back(ReadFile(entry.path()));
  }
  return contents;
}

bool Holds(const std::vector<std::string>& contents, const std::string& bytes) {
  return std::find(contents.begin(), contents.end(), bytes) != contents.end();
}

TEST_P(Interrupted, LeavesTheVehicleAsItWas) {
  const Interruption& tc = GetParam();
  if (UnderWine() && tc.signal_number != SIGINT && tc.signal_number != SIGKILL) {
    GTEST_SKIP() << "Wine hands the program Ctrl+C alone, as SIGINT";
  }
  GameFolder game;
  // Long enough to be caught while it is copied: 1 GiB of holes, which take
  // no room in the add-on folder but are written out in the copy.
  const bool licence = tc.during == During::kLicenceCopy;
  fs::resize_file(game.design(Variant::kZivil, licence ? "Lic.ptx" : ".mox"),
                  std::uintmax_t{1} << 30);
  const fs::path copied = licence ? game.licence() : game.model();

  ChildLaunch launch = SwitcherLaunch(game);
  launch.input = EnglishRoadInput(Variant::kZivil);
  launch.timeout_seconds = 120;
  bool sent = false;
  launch.while_running = [&](int pid) {
    if (!sent && BeingCopied(copied)) sent = kill(pid, tc.signal_number) == 0;
  };
  const ChildResult result = RunChild(launch);

  ASSERT_TRUE(sent) << "the copy ended before it could be interrupted";
  ASSERT_FALSE(result.timed_out) << "the signal did not end the program";
  if (tc.signal_number == SIGKILL) {
    EXPECT_EQ(result.signal, SIGKILL);
    const std::vector<std::string> kept = ContentsBelow(game.vehicle());
    EXPECT_TRUE(Holds(kept, kOriginalModel)) << "the old model is lost";
    EXPECT_TRUE(Holds(kept, kOriginalLicence)) << "the old licence is lost";
    return;
  }
  // Natively the program ends by the signal; Wine's console handler ends the
  // process without a status of its own. Either way it says nothing more.
  if (!UnderWine()) {
    EXPECT_EQ(result.signal, tc.signal_number);
  }
  EXPECT_EQ(result.out, kStart + kEn.loading + kEn.vehicles + kEn.designs +
                            kEn.header + Label(Variant::kZivil) + "\n" +
                            (licence ? "\n\n" : ""));
  EXPECT_EQ(ReadFile(game.model()), kOriginalModel);
  EXPECT_EQ(ReadFile(game.licence()), kOriginalLicence);
  EXPECT_EQ(game.VehicleListing(), kVehicleFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, Interrupted,
    testing::Values(Interruption{"CtrlCDuringTheModel", SIGINT, During::kModelCopy},
                    Interruption{"CtrlCDuringTheLicence", SIGINT, During::kLicenceCopy},
                    Interruption{"TermDuringTheModel", SIGTERM, During::kModelCopy},
                    Interruption{"TermDuringTheLicence", SIGTERM, During::kLicenceCopy},
                    Interruption{"HangUpDuringTheModel", SIGHUP, During::kModelCopy},
                    Interruption{"QuitDuringTheModel", SIGQUIT, During::kModelCopy},
                    Interruption{"KillDuringTheLicence", SIGKILL, During::kLicenceCopy}),
    [](const testing::TestParamInfo<Interruption>& run) {
      return std::string(run.param.name);
    });

}  // namespace
