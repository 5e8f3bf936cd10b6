// Installs on the file systems players' games lie on, each made in a small
// image and mounted for the test (support/file_system_image.h): exFAT and
// NTFS through FUSE, as a disk shared with Windows is mounted on Linux, and
// btrfs and XFS. What the build's own file system cannot show shows here:
// exFAT refuses hard links (EPERM) and symbolic links (ENOSYS) and finds
// names in any letter case, a FUSE driver answers some calls its own way,
// btrfs and XFS copy by reflink. Each row runs on every kind that can
// express it; a kind whose file system cannot be made or mounted fails its
// rows with the reason. On each kind, too, the program is killed at each
// file call of an install in turn (support/each_step.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/each_step.h"
#include "support/file_system_image.h"
#include "support/expected_texts.h"
#include "support/game_folder.h"
#include "support/install_cases.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

bool Expresses(const FileSystemTraits& traits, Needs needs) {
  switch (needs) {
    case Needs::kNothing:
      return true;
    case Needs::kHardLinks:
      return traits.hard_links;
    case Needs::kSymbolicLinks:
      return traits.symbolic_links;
    case Needs::kReadOnlyFiles:
      return traits.read_only_files;
    case Needs::kIgnoredCase:
      return traits.ignores_case;
  }
  return false;
}

// Besides what every case has (support/install_cases.h), what whole
// installs and names in other case need. Of tests/safety_test.cpp's own
// cases none runs here: not a full disk (a reflink copy on btrfs and XFS
// takes no room), nor faults made by a preloaded library or by a Windows
// program keeping a file open.
struct Row : InstallCase<Row> {
  // The installed design's model and licence are this many and a quarter as
  // many bytes of every value, rather than a line of text.
  std::size_t model_bytes = 0;
  // Folders (relative to the game's root) that must still be spelt so.
  std::vector<std::string> spelt;

  Row& OfBytes(std::size_t bytes) {
    model_bytes = bytes;
    return *this;
  }
  Row& Spelt(std::vector<std::string> folders) {
    spelt = std::move(folders);
    return *this;
  }
};

// Bytes of every value in an order of their own, one order for each
// `stream`, so that a copy that drops, repeats or moves a block of them, or
// takes the other file's, differs.
std::string Scrambled(std::size_t size, unsigned stream) {
  std::mt19937 next(stream);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(next() & 0xff);
  return bytes;
}

// Renames through a third name: a file system that ignores case takes a
// rename to the same name in other case for a rename to itself, and keeps
// the name as it was.
void Respell(const fs::path& from, const fs::path& to) {
  fs::path between = from;
  between += ".respelt";
  fs::rename(from, between);
  fs::rename(between, to);
}

// Whole installs and the cases both tests run, then this test's own.
std::vector<Row> Rows() {
  std::vector<Row> rows = {
      Row::Named("WholeInstallOfTaskUnit").Installs(Variant::kTaskUnit).OfBytes(3 << 20),
      Row::Named("WholeInstallOfZivil").OfBytes(3 << 20),
  };
  const std::vector<Row> shared = FileSystemCases<Row>();
  rows.insert(rows.end(), shared.begin(), shared.end());
  const std::vector<Row> own = {
      // The link is replaced; the file it leads to is not written.
      Row::Named("SymbolicLinkModel")
          .Need(Needs::kSymbolicLinks)
          .Prepare([](GameFolder& game) {
            LinkFromStore(game, game.model(), Link::kSymbolic);
            return std::string();
          })
          .Keeps(std::string("store/") + kModelName, kOriginalModel),

      // The game's folders and files spelt in other case, as a game folder
      // made on Windows may be: the file system finds them under the
      // program's names, natively and under Wine, and the folders keep their
      // spelling. The two files are replaced by a rename to the program's
      // names, which they then bear, natively and under Wine; the check of
      // the vehicle's folder takes either spelling, but no second name.
      Row::Named("GameNamesInOtherCase")
          .Need(Needs::kIgnoredCase)
          .Prepare([](GameFolder& game) {
            const fs::path game_folder = game.root() / "game";
            const fs::path vehicle = game_folder / "AUTOS" / "Tarven_R76_Zivil_ZT9";
            Respell(game_folder / "Autos", game_folder / "AUTOS");
            Respell(vehicle / "textures", vehicle / "Textures");
            Respell(vehicle / "Textures" / "License.ptx", vehicle / "Textures" / "license.ptx");
            Respell(vehicle / kModelName, vehicle / "tarven_r76_zivil_zt9.MOX");
            return std::string();
          })
          .Spelt({"game/AUTOS", "game/AUTOS/Tarven_R76_Zivil_ZT9/Textures"}),
  };
  rows.insert(rows.end(), own.begin(), own.end());
  return rows;
}

struct Case {
  FileSystemKind kind;
  Row row;
};

void PrintTo(const Case& tc, std::ostream* os) {
  *os << TraitsOf(tc.kind).name << " " << tc.row.name;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (FileSystemKind kind : kFileSystemKinds) {
    for (const Row& row : Rows()) {
      if (Expresses(TraitsOf(kind), row.needs)) cases.push_back({kind, row});
    }
  }
  return cases;
}

std::string Folded(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// The vehicle folder's names in lower case, sorted: on a file system that
// ignores case the game's files may be spelt either way, but a second name
// beside one of them shows all the same.
std::vector<std::string> FoldedListing(const GameFolder& game) {
  std::vector<std::string> names;
  for (const std::string& name : game.VehicleListing()) names.push_back(Folded(name));
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the folder holds an entry spelt exactly so.
bool Listed(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    if (entry.path().filename() == path.filename()) return true;
  }
  return false;
}

class RealFileSystems : public testing::TestWithParam<Case> {
 protected:
  // Each kind is made and mounted by its first case and kept for the rest;
  // all go when the suite ends.
  static const FileSystemImage& Image(FileSystemKind kind) {
    std::unique_ptr<FileSystemImage>& image = Images()[kind];
    if (!image) image = std::make_unique<FileSystemImage>(kind);
    return *image;
  }
  static void TearDownTestSuite() { Images().clear(); }

 private:
  static std::map<FileSystemKind, std::unique_ptr<FileSystemImage>>& Images() {
    static std::map<FileSystemKind, std::unique_ptr<FileSystemImage>> images;
    return images;
  }
};

TEST_P(RealFileSystems, BothFilesOrNeitherAndTheTruthTold) {
  const Row& row = GetParam().row;
  const FileSystemImage& image = Image(GetParam().kind);
  ASSERT_TRUE(image.mounted()) << image.failure();

  GameFolder game("game/addon", image.mount_point());
  const Variant v = row.install;
  if (row.model_bytes > 0) {
    WriteFile(game.design(v, ".mox"), Scrambled(row.model_bytes, 1));
    WriteFile(game.design(v, "Lic.ptx"), Scrambled(row.model_bytes / 4, 2));
  }
  // What the design's files contain the vehicle's must contain afterwards.
  const std::string model_design = ReadFile(game.design(v, ".mox"));
  const std::string licence_design = ReadFile(game.design(v, "Lic.ptx"));
  if (row.prepare) {
    const std::string cannot = row.prepare(game);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
  }
  ASSERT_FALSE(testing::Test::HasFailure());

  const ChildResult result = RunSwitcher(game, EnglishRoadInput(v));

  ASSERT_FALSE(result.timed_out) << result.out;
  EXPECT_EQ(result.out, EnglishRoad(v, row.fails() ? Outcome::kFailed : Outcome::kInstalled));
  EXPECT_EQ(result.err, row.Err());
  EXPECT_EQ(result.exit_status, row.fails() ? 1 : 0);
  if (row.fails()) {
    ExpectContent(game.model(), row.model_before, File::kModel, v);
    ExpectContent(game.licence(), row.licence_before, File::kLicence, v);
  } else {
    // The design's bytes rather than Content::kNew, which knows only the
    // line of text: compared whole first would print megabytes on a
    // difference.
    EXPECT_TRUE(ReadFile(game.model()) == model_design) << "the model differs";
    EXPECT_TRUE(ReadFile(game.licence()) == licence_design) << "the licence differs";
    ExpectFileOfItsOwn(game.model());
    ExpectFileOfItsOwn(game.licence());
  }
  for (const auto& [file, bytes] : row.kept) {
    EXPECT_EQ(ReadFile(game.root() / file), bytes) << file;
  }
  std::vector<std::string> own;
  for (const std::string& name : kVehicleFiles) own.push_back(Folded(name));
  if (row.licence_before == Content::kAbsent) own = {Folded(kModelName)};
  EXPECT_EQ(FoldedListing(game), own);
  for (const std::string& folder : row.spelt) {
    EXPECT_TRUE(Listed(game.root() / folder)) << folder;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealFileSystems, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(TraitsOf(param.param.kind).name) + "_" +
                                  param.param.row.name;
                         });

// Killed at each file call in turn, as by a crash or a power cut, on the
// file system's own answers: exFAT without hard links, FUSE drivers, and
// reflinks.
class KilledOnRealFileSystems : public testing::TestWithParam<FileSystemKind> {};

TEST_P(KilledOnRealFileSystems, LeaveOneWholeDesignAndTheNextInstallClearsUp) {
  const FileSystemImage image(GetParam());
  ASSERT_TRUE(image.mounted()) << image.failure();
  const StepRow row{TraitsOf(GetParam()).name, Cut::kKill, "", false, Before::kBoth};
  const std::vector<Call> struck = CutAtEachStep(
      row, [&] { return std::make_unique<GameFolder>("game/addon", image.mount_point()); });
  EXPECT_GE(struck.size(), 12u) << "too few calls were cut to have tested much";
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledOnRealFileSystems, testing::ValuesIn(kFileSystemKinds),
                         [](const testing::TestParamInfo<FileSystemKind>& param) {
                           return std::string(TraitsOf(param.param).name);
                         });

// The new file takes the old one's permissions where the file system keeps
// them (btrfs, XFS, NTFS mounted with its permissions option); exFAT keeps none,
// shows every file with the mount's mode, takes the change without error
// and changes nothing, and the install goes on as anywhere else.
class PermissionsOnRealFileSystems : public testing::TestWithParam<FileSystemKind> {};

TEST_P(PermissionsOnRealFileSystems, TheNewModelHasTheOldOnesPermissions) {
  if (UnderWine()) GTEST_SKIP() << "Windows files have no POSIX permissions to keep";
  const FileSystemImage image(GetParam());
  ASSERT_TRUE(image.mounted()) << image.failure();
  GameFolder game("game/addon", image.mount_point());
  const fs::perms asked = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(game.model(), asked);
  const fs::perms before = fs::status(game.model()).permissions();

  const ChildResult result = RunSwitcher(game, EnglishRoadInput(Variant::kZivil));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(game.model()), ModelOf(Variant::kZivil));
  EXPECT_EQ(fs::status(game.model()).permissions(), before);
  std::cout << TraitsOf(GetParam()).name << " keeps permissions: "
            << (before == asked ? "yes" : "no") << '\n';
}

INSTANTIATE_TEST_SUITE_P(Kinds, PermissionsOnRealFileSystems, testing::ValuesIn(kFileSystemKinds),
                         [](const testing::TestParamInfo<FileSystemKind>& param) {
                           return std::string(TraitsOf(param.param).name);
                         });

}  // namespace
