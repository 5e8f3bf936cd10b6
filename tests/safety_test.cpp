// Installing a design where the game's files are not plain files in a plain
// folder: links, a folder in a file's place, a full disk, read-only files, a
// file the game holds open, a long path, a source that is no file. Either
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

#include "support/game_folder.h"
#include "support/expected_texts.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What one of the vehicle's two places holds after the run.
enum class Holds { kOriginal, kInstalled, kFolder, kMissing };

// A file call of the native program's install that fails, through a
// preloaded library: the `at`-th of the calls named.
struct FailingCall {
  std::string calls;  // as SWITCHER_LIBC_FAULT_CALLS takes them
  int at = 0;
  std::string fault;  // as SWITCHER_LIBC_FAULT takes it
};

// How the game holds its model open while the program runs (Windows only:
// POSIX has no share modes).
enum class GameHolds { kNothing, kModelThroughout, kModelForAMoment };

// The game folder of one case; a file system mounted for the case is
// unmounted before the folder goes.
struct Scene {
  explicit Scene(const std::string& addon) : game(addon) {}
  ~Scene() {
    if (!mounted.empty()) umount(mounted.c_str());
  }
  GameFolder game;
  std::string mounted;
};

// A row states only what differs from a plain successful install of the
// Zivil design: the fault it puts in place, and what fails because of it.
struct Case {
  std::string name;
  Variant install = Variant::kZivil;
  // Puts the fault in place; returns why the case cannot run here, if so.
  std::function<std::string(Scene&)> prepare;
  std::string addon = "game/addon";
  GameHolds game_holds = GameHolds::kNothing;
  // Natively, calls the C library refuses as a kernel or a file system
  // without them would (as SWITCHER_UNAVAILABLE_CALLS takes them): hard
  // links as on FAT, so that the old files are kept aside as copies; the
  // kernel's copy calls, so that the copy is made by reads and writes.
  std::string unavailable_calls;
  FailingCall failing_call;
  // A failed install: what its error lines say, in order; then both files
  // are as they were before.
  std::vector<Failure> failures;
  Holds model_before = Holds::kOriginal;
  Holds licence_before = Holds::kOriginal;
  // Files a link leads to (relative to the game's root) and what each must
  // still hold afterwards.
  std::vector<std::pair<std::string, std::string>> kept;

  Case& Installs(Variant v) {
    install = v;
    return *this;
  }
  Case& Prepare(std::function<std::string(Scene&)> change) {
    prepare = std::move(change);
    return *this;
  }
  Case& Addon(std::string folder) {
    addon = std::move(folder);
    return *this;
  }
  Case& WhileTheGame(GameHolds holds) {
    game_holds = holds;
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
  Case& Fails(File file, std::string native, std::string wine) {
    return FailsOn(Shown(file), std::move(native), std::move(wine));
  }
  // A failure said of a file named as the command line names it.
  Case& FailsOn(std::string shown, std::string native, std::string wine) {
    failures.push_back({std::move(shown), std::move(native), std::move(wine)});
    return *this;
  }
  bool fails() const { return !failures.empty(); }
  // What the vehicle's places held before the install, where not its files.
  Case& Before(Holds model, Holds licence) {
    model_before = model;
    licence_before = licence;
    return *this;
  }
  Case& Keeps(const std::string& file, const std::string& bytes) {
    kept.emplace_back(file, bytes);
    return *this;
  }

  std::string Err() const { return ErrorLines(failures); }
};

Case Row(std::string name) {
  Case row;
  row.name = std::move(name);
  return row;
}

const char kModelName[] = "Tarven_R76_Zivil_ZT9.mox";

std::string Expected(Holds holds, File file, Variant installed) {
  const bool model = file == File::kModel;
  switch (holds) {
    case Holds::kOriginal:
      return model ? kOriginalModel : kOriginalLicence;
    case Holds::kInstalled:
      return model ? ModelOf(installed) : LicenceOf(installed);
    case Holds::kFolder:
    case Holds::kMissing:
      break;
  }
  return "<missing>";
}

void ExpectHolds(const fs::path& path, Holds holds, File file, Variant v) {
  EXPECT_EQ(ReadFile(path), Expected(holds, file, v)) << path;
  if (holds == Holds::kInstalled) {
    // A file that received a design must be a file of its own now.
    EXPECT_FALSE(fs::is_symlink(path)) << path;
    EXPECT_EQ(fs::hard_link_count(path), 1u) << path;
  }
  if (holds == Holds::kFolder) {
    EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path)) << path;
  }
}

// ---- faults -----------------------------------------------------------------

std::string HardLinkedModel(Scene& s) {
  const fs::path store = s.game.root() / "store";
  fs::create_directory(store);
  fs::rename(s.game.model(), store / kModelName);
  fs::create_hard_link(store / kModelName, s.game.model());
  return {};
}

std::string ModelLinkedToZivilSource(Scene& s) {
  fs::remove(s.game.model());
  fs::create_hard_link(s.game.designs() / "TarvenZivil.mox", s.game.model());
  return {};
}

std::string SymlinkedLicence(Scene& s) {
  const fs::path store = s.game.root() / "store";
  fs::create_directory(store);
  fs::rename(s.game.licence(), store / "License.ptx");
  fs::create_symlink(store / "License.ptx", s.game.licence());
  return {};
}

std::string FolderForModel(Scene& s) {
  fs::remove(s.game.model());
  fs::create_directory(s.game.model());
  return {};
}

void MakeReadOnly(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read |
                            fs::perms::others_read);
}

// The vehicle's folder on a 1 MiB file system, the Zivil model 4 MiB.
std::string DiskFillsDuringModelCopy(Scene& s) {
  if (geteuid() != 0) {
    return "mounting a small tmpfs needs root: the full-disk case was not run";
  }
  const fs::path vehicle = s.game.vehicle();
  fs::remove_all(vehicle);
  fs::create_directory(vehicle);
  if (mount("tmpfs", vehicle.c_str(), "tmpfs", 0, "size=1m") != 0) {
    ADD_FAILURE() << "mount of a tmpfs failed: " << std::strerror(errno);
    return {};
  }
  s.mounted = vehicle.string();
  fs::create_directory(vehicle / "textures");
  WriteFile(s.game.model(), kOriginalModel);
  WriteFile(s.game.licence(), kOriginalLicence);
  WriteFile(s.game.designs() / "TarvenZivil.mox", std::string(4 << 20, 'Z'));
  return {};
}

// A device where the design's model should be: reading it is no copy.
std::string ModelSourceIsADevice(Scene& s) {
  const fs::path source = s.game.designs() / "TarvenZivil.mox";
  fs::remove(source);
  fs::create_symlink("/dev/null", source);
  return {};
}

std::string OnlyUnderWine(Scene&) {
  return UnderWine() ? "" : "POSIX has no share modes: a file held open by "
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

std::string MakeModelReadOnly(Scene& s) {
  MakeReadOnly(s.game.model());
  return {};
}

std::string MakeLicenceReadOnly(Scene& s) {
  MakeReadOnly(s.game.licence());
  return {};
}

std::vector<Case> Cases() {
  const std::string zivil_source = "game/addon/files/ZT9/QVL_Tarven/TarvenZivil.mox";
  return {
      // A mod manager's stored file stays as it was.
      Row("HardLinkedModel")
          .Prepare(HardLinkedModel)
          .Keeps("store/Tarven_R76_Zivil_ZT9.mox", kOriginalModel),
      // The other design's model stays in the add-on.
      Row("ModelLinkedToTheOtherDesignsSource")
          .Installs(Variant::kTaskUnit)
          .Prepare(ModelLinkedToZivilSource)
          .Keeps(zivil_source, ModelOf(Variant::kZivil)),
      // Source and destination are one file: nothing may be cut short.
      Row("ModelLinkedToItsOwnSource")
          .Prepare(ModelLinkedToZivilSource)
          .Keeps(zivil_source, ModelOf(Variant::kZivil)),
      Row("SymbolicLinkLicence")
          .Prepare(SymlinkedLicence)
          .Keeps("store/License.ptx", kOriginalLicence),
      Row("LongAddonFolderPath").Installs(Variant::kTaskUnit).Addon(LongAddon()),

      // The model copy fails: the licence copy still runs, then is undone.
      Row("FolderInTheModelsPlace")
          .Prepare(FolderForModel)
          .Fails(File::kModel, "Access is denied.", "Access denied.")
          .Before(Holds::kFolder, Holds::kOriginal),
      Row("DiskFillsDuringModelCopy")
          .Prepare(DiskFillsDuringModelCopy)
          .Fails(File::kModel, "There is not enough space on the disk.",
                 "Disk full."),
      Row("ReadOnlyModel")
          .Prepare(MakeModelReadOnly)
          .Fails(File::kModel, "Access is denied.", "Access denied."),
      // The add-on's side is missing: the error names the design's file.
      Row("ModelSourceMissing")
          .Prepare([](Scene& s) {
            fs::remove(s.game.designs() / "TarvenZivil.mox");
            return std::string();
          })
          .FailsOn(kZivilModelSource, "The system cannot find the file specified.",
                   "File not found."),
      // The program is not in the add-on's folder.
      Row("FilesFolderMissing")
          .Prepare([](Scene& s) {
            fs::remove_all(s.game.addon() / "files");
            return std::string();
          })
          .FailsOn(kZivilModelSource, "The system cannot find the path specified.",
                   "Path not found.")
          .FailsOn(kZivilLicenceSource, "The system cannot find the path specified.",
                   "Path not found."),
      Row("ModelSourceIsADevice")
          .Prepare(ModelSourceIsADevice)
          .FailsOn(kZivilModelSource, "Access is denied.", "Access denied."),
      // A disk that fails to flush the model's copy: it never takes the
      // model's place.
      Row("FlushOfTheModelFails")
          .FailsCall("flush", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Row("FlushOfTheLicenceFails")
          .FailsCall("flush", 2)
          .Fails(File::kLicence, "Input/output error", ""),
      // A disk whose writes put nothing and say nothing: an error, never an
      // endless wait. Every copy fails.
      Row("WritesThatPutNothing")
          .WithoutKernelCopy()
          .FailsCall("write", 1, "zero")
          .Fails(File::kModel, "Input/output error", "")
          .Fails(File::kLicence, "Input/output error", ""),
      // The model's copy cannot take the old model's permissions: it is no
      // copy to put in the old one's place.
      Row("PermissionsOfTheModelsCopyCannotBeSet")
          .FailsCall("chmod", 1)
          .Fails(File::kModel, "Input/output error", ""),
      // The game runs and keeps its model open: it cannot be replaced.
      Row("ModelHeldByTheRunningGame")
          .Prepare(OnlyUnderWine)
          .WhileTheGame(GameHolds::kModelThroughout)
          .Fails(File::kModel, "", "Sharing violation."),

      // The licence copy fails after the model has been replaced: the model
      // goes back to what it was.
      Row("ReadOnlyLicence")
          .Prepare(MakeLicenceReadOnly)
          .Fails(File::kLicence, "Access is denied.", "Access denied."),
      Row("TexturesFolderMissing")
          .Prepare([](Scene& s) {
            fs::remove_all(s.game.vehicle() / "textures");
            return std::string();
          })
          .Fails(File::kLicence, "The system cannot find the path specified.",
                 "Path not found.")
          .Before(Holds::kOriginal, Holds::kMissing),

      // The replacement itself fails once both copies are ready: the files
      // already switched or kept aside go back. Only renames into the
      // vehicle's folders count: with hard links, the model's replacement
      // is the first, the licence's the second.
      Row("ReplacingTheModelFails")
          .FailsCall("rename", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Row("ReplacingTheLicenceFails")
          .FailsCall("rename", 2)
          .Fails(File::kLicence, "Input/output error", ""),

      // Where there are no hard links, the old files are kept aside as flushed
      // copies and stay in their places.
      Row("FileSystemWithoutHardLinks").WithoutHardLinks(),
      // Both old files are kept aside as copies, in their places; then a
      // replacement (one rename each) fails, and both go back.
      Row("WithoutHardLinksReplacingTheModelFails")
          .WithoutHardLinks()
          .FailsCall("rename", 1)
          .Fails(File::kModel, "Input/output error", ""),
      Row("WithoutHardLinksReplacingTheLicenceFails")
          .WithoutHardLinks()
          .FailsCall("rename", 2)
          .Fails(File::kLicence, "Input/output error", ""),

      // A virus scanner or the indexer holds the model for a moment: the
      // program waits it out.
      Row("ModelHeldForAMoment")
          .Prepare(OnlyUnderWine)
          .WhileTheGame(GameHolds::kModelForAMoment),
  };
}

// ---- the game holding its model ----------------------------------------------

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
  Scene scene(tc.addon);
  const GameFolder& game = scene.game;
  if (tc.prepare) {
    const std::string cannot = tc.prepare(scene);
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
  if (tc.game_holds != GameHolds::kNothing) {
    const bool brief = tc.game_holds == GameHolds::kModelForAMoment;
    holder = std::make_unique<Holder>(game.model(), brief ? release : fs::path());
    ASSERT_TRUE(holder->holding());
  }
  // A moment's hold ends 0.3 s after the copy is ready to take its place.
  Clock::time_point copy_seen{};
  if (tc.game_holds == GameHolds::kModelForAMoment) {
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
  const Copy copy = tc.fails() ? Copy::kFailed : Copy::kBoth;
  EXPECT_EQ(result.out, EnglishRoad(tc.install, copy));
  EXPECT_EQ(result.exit_status, tc.fails() ? 1 : 0);
  EXPECT_EQ(result.err, tc.Err());
  ExpectHolds(game.model(), tc.fails() ? tc.model_before : Holds::kInstalled,
              File::kModel, tc.install);
  ExpectHolds(game.licence(), tc.fails() ? tc.licence_before : Holds::kInstalled,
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
