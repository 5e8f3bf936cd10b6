// Installing a design where the game's files are not plain files in a plain
// folder: links, a folder in a file's place, a full disk, read-only files, a
// file the game keeps open, a long path, a source that is no file. Either
// both of the vehicle's files take the design or both stay as they were; the
// player is told the truth, the error names the file, nothing the links lead
// to is changed, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/expected_texts.h"
#include "support/game_folder.h"
#include "support/install_cases.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file call of the native program's install that fails, through a
// preloaded library: the `at`-th of the calls named.
struct FailingCall {
  std::string calls;  // as SWITCHER_LIBC_FAULT_CALLS takes them
  int at = 0;
  std::string fault;  // as SWITCHER_LIBC_FAULT takes it
};

// What the game keeps open while the program runs (Windows only: POSIX has
// no share modes).
enum class GameKeepsOpen { kNothing, kModelThroughout, kModelForAMoment };

// Besides what every case has (support/install_cases.h), the faults only
// this test puts in place. The case's own game folder offers all a case
// needs of a file system.
struct Case : InstallCase<Case> {
  std::string addon = "game/addon";
  GameKeepsOpen game_keeps_open = GameKeepsOpen::kNothing;
  // Natively, calls the C library refuses as a kernel or a file system
  // without them would (as SWITCHER_UNAVAILABLE_CALLS takes them): hard
  // links as on FAT, so that the old files are kept aside as copies; the
  // kernel's copy calls, so that the copy is made by reads and writes.
  std::string unavailable_calls;
  FailingCall failing_call;

  Case& Addon(std::string folder) {
    addon = std::move(folder);
    return *this;
  }
  Case& WhileTheGame(GameKeepsOpen what) {
    game_keeps_open = what;
    return *this;
  }
  Case& WithoutHardLinks() { return Without("linkat"); }
  Case& WithoutKernelCopy() { return Without("copy_file_range,sendfile"); }
  Case& Without(std::string calls) {
    unavailable_calls = std::move(calls);
    return *this;
  }
  // Natively, the `at`-th of these calls fails with an I/O error, or as the
  // library's `fault` says.
  Case& FailsCall(std::string calls, int at, std::string fault = "eio") {
    failing_call = {std::move(calls), at, std::move(fault)};
    return *this;
  }
};

// Unmounts, when it goes, a file system a case mounted on the vehicle's
// folder, so that the game folder can go after it.
class VehicleMount {
 public:
  explicit VehicleMount(const GameFolder& game) : game_(game) {}
  ~VehicleMount() { umount(game_.vehicle().c_str()); }
  VehicleMount(const VehicleMount&) = delete;
  VehicleMount& operator=(const VehicleMount&) = delete;

 private:
  const GameFolder& game_;
};

// ---- faults -----------------------------------------------------------------

std::string ModelLinkedToZivilSource(GameFolder& game) {
  fs::remove(game.model());
  fs::create_hard_link(game.designs() / "TarvenZivil.mox", game.model());
  return {};
}

// The vehicle's folder on a 1 MiB file system, the Zivil model 4 MiB.
std::string DiskFillsDuringModelCopy(GameFolder& game) {
  if (geteuid() != 0) {
    return "mounting a small tmpfs needs root: the full-disk case was not run";
  }
  const fs::path vehicle = game.vehicle();
  fs::remove_all(vehicle);
  fs::create_directory(vehicle);
  if (mount("tmpfs", vehicle.c_str(), "tmpfs", 0, "size=1m") != 0) {
    ADD_FAILURE() << "mount of a tmpfs failed: " << std::strerror(errno);
    return {};
  }
  fs::create_directory(vehicle / "textures");
  WriteFile(game.model(), kOriginalModel);
  WriteFile(game.licence(), kOriginalLicence);
  WriteFile(game.designs() / "TarvenZivil.mox", std::string(4 << 20, 'Z'));
  return {};
}

// A device where the design's model should be: reading it is no copy.
std::string ModelSourceIsADevice(GameFolder& game) {
  const fs::path source = game.designs() / "TarvenZivil.mox";
  fs::remove(source);
  fs::create_symlink("/dev/null", source);
  return {};
}

std::string OnlyUnderWine(GameFolder&) {
  return UnderWine() ? "" : "POSIX has no share modes: a file kept open by "
                            "the game is a case of the Windows program";
}

// An add-on folder whose full path is 216 characters long, through folder
// names the command interpreter would have stumbled over. Where the
// temporary folder alone is longer, the path is longer still.
std::string LongAddon() {
  const std::string root =
      (fs::temp_directory_path() / "switcher-XXXXXX").string();
  std::string addon = "game/Mods 100% ^&! (R76)/Design Switcher ";
  const std::size_t used = root.size() + 1 + addon.size();
  addon.append(used < 216 ? 216 - used : 1, 'x');
  return addon;
}

// The cases both tests run (support/install_cases.h), then this test's own.
std::vector<Case> Cases() {
  const std::string zivil_source = "game/addon/files/ZT9/QVL_Tarven/TarvenZivil.mox";
  std::vector<Case> cases = FileSystemCases<Case>();
  const std::vector<Case> own = {
      // The other design's model stays in the add-on.
      Case::Named("ModelLinkedToTheOtherDesignsSource")
          .Installs(Variant::kTaskUnit)
          .Prepare(ModelLinkedToZivilSource)
          .Keeps(zivil_source, ModelOf(Variant::kZivil)),
      // Source and destination are one file: nothing may be cut short.
      Case::Named("ModelLinkedToItsOwnSource")
          .Prepare(ModelLinkedToZivilSource)
          .Keeps(zivil_source, ModelOf(Variant::kZivil)),
      Case::Named("SymbolicLinkLicence")
          .Prepare([](GameFolder& game) {
            LinkFromStore(game, game.licence(), Link::kSymbolic);
            return std::string();
          })
          .Keeps("store/License.ptx", kOriginalLicence),
      Case::Named("LongAddonFolderPath").Installs(Variant::kTaskUnit).Addon(LongAddon()),

      // The model copy fails: the licence copy still runs, then is undone.
      Case::Named("DiskFillsDuringModelCopy")
          .Prepare(DiskFillsDuringModelCopy)
          .Fails(File::kModel, "There is not enough space on the disk.",
                 "Disk full."),
      Case::Named("ModelSourceIsADevice")
          .Prepare(ModelSourceIsADevice)
          .FailsOn(kZivilModelSource, "Access is denied.", "Access denied."),
      // A disk that fails to flush the model's copy: it never takes the
      // model's place.
      Case::Named("FlushOfTheModelFails")
          .FailsCall("flush", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Case::Named("FlushOfTheLicenceFails")
          .FailsCall("flush", 2)
          .Fails(File::kLicence, "Input/output error", ""),
      // A disk whose writes put nothing and say nothing: an error, never an
      // endless wait. Every copy fails.
      Case::Named("WritesThatPutNothing")
          .WithoutKernelCopy()
          .FailsCall("write", 1, "zero")
          .Fails(File::kModel, "Input/output error", "")
          .Fails(File::kLicence, "Input/output error", ""),
      // The model's copy cannot take the old model's permissions: it is no
      // copy to put in the old one's place.
      Case::Named("PermissionsOfTheModelsCopyCannotBeSet")
          .FailsCall("chmod", 1)
          .Fails(File::kModel, "Input/output error", ""),
      // The game runs and keeps its model open: it cannot be replaced.
      Case::Named("ModelInUseByTheRunningGame")
          .Prepare(OnlyUnderWine)
          .WhileTheGame(GameKeepsOpen::kModelThroughout)
          .Fails(File::kModel, "", "Sharing violation."),

      // The replacement itself fails once both copies are ready: the files
      // already switched or kept aside go back. Only renames into the
      // vehicle's folders count: with hard links, the model's replacement
      // is the first, the licence's the second.
      Case::Named("ReplacingTheModelFails")
          .FailsCall("rename", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Case::Named("ReplacingTheLicenceFails")
          .FailsCall("rename", 2)
          .Fails(File::kLicence, "Input/output error", ""),

      // Where there are no hard links, the old files are kept aside as flushed
      // copies and stay in their places.
      Case::Named("FileSystemWithoutHardLinks").WithoutHardLinks(),
      // Both old files are kept aside as copies, in their places; then a
      // replacement (one rename each) fails, and both go back.
      Case::Named("WithoutHardLinksReplacingTheModelFails")
          .WithoutHardLinks()
          .FailsCall("rename", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Case::Named("WithoutHardLinksReplacingTheLicenceFails")
          .WithoutHardLinks()
          .FailsCall("rename", 2)
          .Fails(File::kLicence, "Input/output error", ""),

      // A virus scanner or the indexer keeps the model open for a moment: the
      // program waits it out.
      Case::Named("ModelInUseForAMoment")
          .Prepare(OnlyUnderWine)
          .WhileTheGame(GameKeepsOpen::kModelForAMoment),
  };
  cases.insert(cases.end(), own.begin(), own.end());
  return cases;
}

// ---- the game keeping its model open ----------------------------------------

// A small Windows program of the tests, run under Wine beside the program:
// it opens the model sharing it for reading only, as a game that reads it
// does, until it is ended or, given a release file, until that file exists.
class Holder {
 public:
  Holder(const fs::path& file, const fs::path& release) {
    const Target& target = TestTarget();
    const std::string holder =
        (fs::path(target.program).parent_path() / "holder.exe").string();
    std::vector<std::string> args = {target.wine, holder, "Z:" + file.string()};
    if (!release.empty()) args.push_back("Z:" + release.string());
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // It says so once it holds the file.
    std::string said;
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (said.find("holding") == std::string::npos && Clock::now() < limit) {
      pollfd ready = {out[0], POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[64];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    holding_ = said.find("holding") != std::string::npos;
  }
  ~Holder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

void PrintTo(const Case& tc, std::ostream* os) { *os << tc.name; }

class Safety : public testing::TestWithParam<Case> {};

TEST_P(Safety, BothFilesOrNeitherAndTheTruthTold) {
  const Case& tc = GetParam();
  GameFolder game(tc.addon);
  const VehicleMount mount(game);
  if (tc.prepare) {
    const std::string cannot = tc.prepare(game);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
  }
  ASSERT_FALSE(testing::Test::HasFailure());

  ChildLaunch launch = SwitcherLaunch(game);
  launch.input = EnglishRoadInput(tc.install);
  const fs::path refused = game.root() / "refused-calls";
  const fs::path struck = game.root() / "fault-struck";
  if (tc.failing_call.at > 0) {
    if (UnderWine()) {
      GTEST_SKIP() << "Wine makes its file calls in its own libraries, which "
                      "no library of ours stands in front of";
    }
    Preload(launch, FILE_CALL_FAULTS_LIBRARY);
    launch.env_set.push_back("SWITCHER_LIBC_FAULT=" + tc.failing_call.fault);
    launch.env_set.push_back("SWITCHER_LIBC_FAULT_CALLS=" + tc.failing_call.calls);
    launch.env_set.push_back("SWITCHER_LIBC_FAULT_AT=" + std::to_string(tc.failing_call.at));
    launch.env_set.push_back("SWITCHER_LIBC_FAULT_BELOW=" + game.vehicle().string());
    launch.env_set.push_back("SWITCHER_LIBC_FAULT_NOTE=" + struck.string());
  }
  if (!tc.unavailable_calls.empty()) {
    if (UnderWine()) {
      GTEST_SKIP() << "Wine makes its file calls in its own libraries and "
                      "its server, which no library of ours is loaded into";
    }
    Preload(launch, UNAVAILABLE_CALLS_LIBRARY);
    launch.env_set.push_back("SWITCHER_UNAVAILABLE_CALLS=" + tc.unavailable_calls);
    launch.env_set.push_back("SWITCHER_REFUSED_CALLS=" + refused.string());
  }
  const fs::path release = game.root() / "release";
  std::unique_ptr<Holder> holder;
  if (tc.game_keeps_open != GameKeepsOpen::kNothing) {
    const bool brief = tc.game_keeps_open == GameKeepsOpen::kModelForAMoment;
    holder = std::make_unique<Holder>(game.model(), brief ? release : fs::path());
    ASSERT_TRUE(holder->holding());
  }
  // A moment's use ends 0.3 s after the copy is ready to take its place.
  Clock::time_point copy_seen{};
  if (tc.game_keeps_open == GameKeepsOpen::kModelForAMoment) {
    launch.while_running = [&](int) {
      if (fs::exists(release)) return;
      if (copy_seen == Clock::time_point{} && CopyBeside(game.model())) {
        copy_seen = Clock::now();
      }
      if (copy_seen != Clock::time_point{} &&
          Clock::now() - copy_seen >= std::chrono::milliseconds(300)) {
        WriteFile(release, "");
      }
    };
  }

  const ChildResult result = RunChild(launch);
  holder.reset();

  ASSERT_FALSE(result.timed_out) << result.out;
  const Outcome outcome = tc.fails() ? Outcome::kFailed : Outcome::kInstalled;
  EXPECT_EQ(result.out, EnglishRoad(tc.install, outcome));
  EXPECT_EQ(result.exit_status, tc.fails() ? 1 : 0);
  EXPECT_EQ(result.err, tc.Err());
  ExpectContent(game.model(), tc.fails() ? tc.model_before : Content::kNew,
                File::kModel, tc.install);
  ExpectContent(game.licence(), tc.fails() ? tc.licence_before : Content::kNew,
                File::kLicence, tc.install);
  if (tc.failing_call.at > 0) {
    EXPECT_NE(ReadFile(struck), "<missing>") << "the failing call was never made";
  }
  for (const auto& [file, bytes] : tc.kept) {
    EXPECT_EQ(ReadFile(game.root() / file), bytes) << file;
  }
  EXPECT_EQ(game.Strangers(), std::vector<std::string>{});
  // The way without a call ran only if the program asked for it.
  std::istringstream unavailable(tc.unavailable_calls);
  for (std::string call; std::getline(unavailable, call, ',');) {
    EXPECT_NE(ReadFile(refused).find(call + "\n"), std::string::npos) << call << " never asked";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Safety, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

}  // namespace
