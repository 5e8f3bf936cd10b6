// Installing a design where the game's files are not plain files in a plain
// folder: links, a folder in a file's place, a full disk, a read-only file,
// a long path, and Ctrl+C during the copy. Whatever happens, the player is
// told the truth, nothing the links lead to is changed, and no temporary
// file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

// What one of the vehicle's two places holds after the run.
enum class Holds { kOriginal, kTaskUnit, kZivil, kFolder, kMissing };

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

struct Case {
  const char* name;
  Variant install;
  // Puts the fault in place; returns why the case cannot run here, if so.
  std::string (*prepare)(Scene&);
  Copy copy;
  Holds model;
  Holds licence;
  // Files a link leads to (relative to the game's root) and what each must
  // still hold afterwards.
  std::vector<std::pair<std::string, std::string>> kept;
  // Standard error, exactly: the native build's and the .exe's under Wine.
  std::string native_error;
  std::string wine_error;
  std::string addon = "game/addon";
};

const char kModelName[] = "Tarven_R76_Zivil_ZT9.mox";

std::string Expected(Holds holds, bool model) {
  switch (holds) {
    case Holds::kOriginal:
      return model ? kOriginalModel : kOriginalLicence;
    case Holds::kTaskUnit:
      return model ? ModelOf(Variant::kTaskUnit) : LicenceOf(Variant::kTaskUnit);
    case Holds::kZivil:
      return model ? ModelOf(Variant::kZivil) : LicenceOf(Variant::kZivil);
    case Holds::kFolder:
    case Holds::kMissing:
      break;
  }
  return "<missing>";
}

// A file that received a design must be a file of its own now.
void ExpectInstalled(const fs::path& path, Holds holds, bool model) {
  EXPECT_EQ(ReadFile(path), Expected(holds, model)) << path;
  if (holds == Holds::kTaskUnit || holds == Holds::kZivil) {
    EXPECT_FALSE(fs::is_symlink(path)) << path;
    EXPECT_EQ(fs::hard_link_count(path), 1u) << path;
  }
  if (holds == Holds::kFolder) {
    EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path)) << path;
  }
}

// Anything in the vehicle's folder besides its own files and folder, such
// as a temporary file or a file copied into a folder.
std::vector<std::string> Strangers(const GameFolder& game) {
  std::vector<std::string> strangers;
  for (const std::string& name : game.VehicleListing()) {
    if (std::find(kVehicleFiles.begin(), kVehicleFiles.end(), name) ==
        kVehicleFiles.end()) {
      strangers.push_back(name);
    }
  }
  return strangers;
}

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

std::string ReadOnlyModel(Scene& s) {
  fs::permissions(s.game.model(), fs::perms::owner_read |
                                      fs::perms::group_read |
                                      fs::perms::others_read);
  return {};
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

std::string ZivilModelMissing(Scene& s) {
  fs::remove(s.game.designs() / "TarvenZivil.mox");
  return {};
}

std::string TexturesFolderMissing(Scene& s) {
  fs::remove_all(s.game.vehicle() / "textures");
  return {};
}

// An add-on folder whose full path is 216 characters long, through folder
// names the command interpreter would have stumbled over.
std::string LongAddon() {
  const std::string root =
      (fs::temp_directory_path() / "switcher-XXXXXX").string();
  std::string addon = "game/Mods 100% ^&! (R76)/Design Switcher ";
  addon.append(216 - root.size() - 1 - addon.size(), 'x');
  return addon;
}

std::vector<Case> Cases() {
  const std::string zivil_model = ModelOf(Variant::kZivil);
  return {
      // A mod manager's stored file stays as it was.
      {"HardLinkedModel", Variant::kZivil, HardLinkedModel, Copy::kBoth,
       Holds::kZivil, Holds::kZivil,
       {{"store/Tarven_R76_Zivil_ZT9.mox", kOriginalModel}}, "", ""},
      // The other design's model stays in the add-on.
      {"ModelLinkedToTheOtherDesignsSource", Variant::kTaskUnit,
       ModelLinkedToZivilSource, Copy::kBoth, Holds::kTaskUnit,
       Holds::kTaskUnit,
       {{"game/addon/files/ZT9/QVL_Tarven/TarvenZivil.mox", zivil_model}}, "",
       ""},
      // Source and destination are one file: nothing may be cut short.
      {"ModelLinkedToItsOwnSource", Variant::kZivil, ModelLinkedToZivilSource,
       Copy::kBoth, Holds::kZivil, Holds::kZivil,
       {{"game/addon/files/ZT9/QVL_Tarven/TarvenZivil.mox", zivil_model}}, "",
       ""},
      {"SymbolicLinkLicence", Variant::kZivil, SymlinkedLicence, Copy::kBoth,
       Holds::kZivil, Holds::kZivil, {{"store/License.ptx", kOriginalLicence}},
       "", ""},
      {"FolderInTheModelsPlace", Variant::kZivil, FolderForModel,
       Copy::kFailed, Holds::kFolder, Holds::kZivil, {},
       "Access is denied.\n", "Access denied.\r\n"},
      {"DiskFillsDuringModelCopy", Variant::kZivil, DiskFillsDuringModelCopy,
       Copy::kFailed, Holds::kOriginal, Holds::kZivil, {},
       "There is not enough space on the disk.\n", "Disk full.\r\n"},
      {"ReadOnlyModel", Variant::kZivil, ReadOnlyModel, Copy::kFailed,
       Holds::kOriginal, Holds::kZivil, {}, "Access is denied.\n",
       "Access denied.\r\n"},
      {"LongAddonFolderPath", Variant::kTaskUnit, nullptr, Copy::kBoth,
       Holds::kTaskUnit, Holds::kTaskUnit, {}, "", "", LongAddon()},
      // The system's words for what is missing.
      {"SourceMissing", Variant::kZivil, ZivilModelMissing, Copy::kFailed,
       Holds::kOriginal, Holds::kZivil, {},
       "The system cannot find the file specified.\n", "File not found.\r\n"},
      {"DestinationFolderMissing", Variant::kZivil, TexturesFolderMissing,
       Copy::kFailed, Holds::kZivil, Holds::kMissing, {},
       "The system cannot find the path specified.\n", "Path not found.\r\n"},
  };
}

void PrintTo(const Case& tc, std::ostream* os) { *os << tc.name; }

class Safety : public testing::TestWithParam<Case> {};

TEST_P(Safety, TellsTheTruthAndKeepsWhatLinksLeadTo) {
  const Case& tc = GetParam();
  Scene scene(tc.addon);
  const GameFolder& game = scene.game;
  if (tc.prepare) {
    const std::string cannot = tc.prepare(scene);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
  }
  ASSERT_FALSE(testing::Test::HasFailure());

  const ChildResult result = RunSwitcher(game, EnglishRoadInput(tc.install));

  ASSERT_FALSE(result.timed_out) << result.out;
  EXPECT_EQ(result.out, EnglishRoad(tc.install, tc.copy));
  EXPECT_EQ(result.exit_status, tc.copy == Copy::kBoth ? 0 : 1);
  EXPECT_EQ(result.err, UnderWine() ? tc.wine_error : tc.native_error);
  ExpectInstalled(game.model(), tc.model, true);
  ExpectInstalled(game.licence(), tc.licence, false);
  for (const auto& [file, bytes] : tc.kept) {
    EXPECT_EQ(ReadFile(game.root() / file), bytes) << file;
  }
  EXPECT_EQ(Strangers(game), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, Safety, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

// Ctrl+C while a long model copy runs. Wine hands the program SIGINT as
// Ctrl+C; the signal goes as soon as the copy's temporary file is there.
TEST(Interruption, CtrlCDuringTheModelCopyKeepsTheModelAndLeavesNothing) {
  if (!UnderWine()) {
    GTEST_SKIP() << "the native build's signals during a copy are the "
                    "interruptions test's table";
  }
  GameFolder game;
  // 1 GiB of holes: quick to read, a while to write.
  fs::resize_file(game.designs() / "TarvenZivil.mox", std::uintmax_t{1} << 30);
  const fs::path input = game.root() / "input.txt";
  WriteFile(input, EnglishRoadInput(Variant::kZivil));

  const Target& target = TestTarget();
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || chdir(game.addon().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(target.wine.c_str(), target.wine.c_str(), target.program.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  bool ended = false;
  bool interrupted = false;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ended && std::chrono::steady_clock::now() < give_up) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended && !interrupted && !Strangers(game).empty()) {
      interrupted = kill(child, SIGINT) == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }

  EXPECT_TRUE(interrupted) << "the copy ended before its temporary showed";
  EXPECT_TRUE(ended) << "Ctrl+C did not end the program";
  EXPECT_EQ(ReadFile(game.model()), kOriginalModel);
  EXPECT_EQ(ReadFile(game.licence()), kOriginalLicence);
  EXPECT_EQ(Strangers(game), std::vector<std::string>{});
}

}  // namespace
