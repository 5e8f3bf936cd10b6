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
#include "support/game_folder.h"
#include "support/expected_texts.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

// What one of the vehicle's places holds after a failed install.
enum class Holds { kOriginal, kFolder, kMissing };

// What a row needs of the file system beyond files and folders.
enum class Needs { kNothing, kHardLinks, kSymbolicLinks, kReadOnlyFiles, kIgnoredCase };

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

// A row states only what differs from a plain successful install of the
// Zivil design. Besides whole installs, the rows of tests/safety_test.cpp
// whose outcome the file system's own answers decide: missing design files
// and folders, a folder in a file's place, read-only files, links. Not here:
// a full disk (a reflink copy on btrfs and XFS takes no room), and faults
// made by a preloaded library or by a Windows program holding a file.
struct Row {
  std::string name;
  Variant install = Variant::kZivil;
  Needs needs = Needs::kNothing;
  std::function<void(GameFolder&)> prepare;
  // The installed design's model and licence are this many and a quarter as
  // many bytes of every value, rather than a line of text.
  std::size_t model_bytes = 0;
  std::vector<Failure> failures;
  Holds model_before = Holds::kOriginal;
  Holds licence_before = Holds::kOriginal;
  // Files a link leads to (relative to the game's root) and what each must
  // still hold afterwards.
  std::vector<std::pair<std::string, std::string>> kept;
  // Folders (relative to the game's root) that must still be spelt so.
  std::vector<std::string> spelt;

  Row& Installs(Variant v) {
    install = v;
    return *this;
  }
  Row& Need(Needs what) {
    needs = what;
    return *this;
  }
  Row& Prepare(std::function<void(GameFolder&)> change) {
    prepare = std::move(change);
    return *this;
  }
  Row& OfBytes(std::size_t bytes) {
    model_bytes = bytes;
    return *this;
  }
  Row& Fails(File file, std::string native, std::string wine) {
    return FailsOn(Shown(file), std::move(native), std::move(wine));
  }
  Row& FailsOn(std::string shown, std::string native, std::string wine) {
    failures.push_back({std::move(shown), std::move(native), std::move(wine)});
    return *this;
  }
  Row& Before(Holds model, Holds licence) {
    model_before = model;
    licence_before = licence;
    return *this;
  }
  Row& Keeps(std::string file, std::string bytes) {
    kept.emplace_back(std::move(file), std::move(bytes));
    return *this;
  }
  Row& Spelt(std::vector<std::string> folders) {
    spelt = std::move(folders);
    return *this;
  }
  bool fails() const { return !failures.empty(); }
  std::string Err() const { return ErrorLines(failures); }
};

Row Named(std::string name) {
  Row row;
  row.name = std::move(name);
  return row;
}

// Bytes of every value in an order of their own, one order for each
// `stream`, so that a copy that drops, repeats or moves a block of them, or
// takes the other file's, differs.
std::string Scrambled(std::size_t size, unsigned stream) {
  std::mt19937 next(stream);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(next() & 0xff);
  return bytes;
}

const char kModelName[] = "Tarven_R76_Zivil_ZT9.mox";

// Renames through a third name: a file system that ignores case takes a
// rename to the same name in other case for a rename to itself, and keeps
// the name as it was.
void Respell(const fs::path& from, const fs::path& to) {
  fs::path between = from;
  between += ".respelt";
  fs::rename(from, between);
  fs::rename(between, to);
}

std::vector<Row> Rows() {
  return {
      Named("WholeInstallOfTaskUnit").Installs(Variant::kTaskUnit).OfBytes(3 << 20),
      Named("WholeInstallOfZivil").OfBytes(3 << 20),

      // The add-on's side is missing: the error names the design's file.
      Named("ModelSourceMissing")
          .Prepare([](GameFolder& game) {
            fs::remove(game.designs() / "TarvenZivil.mox");
          })
          .FailsOn(kZivilModelSource, "The system cannot find the file specified.",
                   "File not found."),
      Named("FilesFolderMissing")
          .Prepare([](GameFolder& game) { fs::remove_all(game.addon() / "files"); })
          .FailsOn(kZivilModelSource, "The system cannot find the path specified.",
                   "Path not found.")
          .FailsOn(kZivilLicenceSource, "The system cannot find the path specified.",
                   "Path not found."),
      Named("FolderInTheModelsPlace")
          .Prepare([](GameFolder& game) {
            fs::remove(game.model());
            fs::create_directory(game.model());
          })
          .Fails(File::kModel, "Access is denied.", "Access denied.")
          .Before(Holds::kFolder, Holds::kOriginal),
      Named("TexturesFolderMissing")
          .Prepare([](GameFolder& game) { fs::remove_all(game.vehicle() / "textures"); })
          .Fails(File::kLicence, "The system cannot find the path specified.",
                 "Path not found.")
          .Before(Holds::kOriginal, Holds::kMissing),

      // exFAT keeps no permissions: chmod a-w leaves the file writable, so
      // these rows run on the other kinds only (NTFS mounted so that chmod
      // sets the read-only attribute).
      Named("ReadOnlyModel")
          .Need(Needs::kReadOnlyFiles)
          .Prepare([](GameFolder& game) {
            fs::permissions(game.model(), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write,
                            fs::perm_options::remove);
          })
          .Fails(File::kModel, "Access is denied.", "Access denied."),
      // The model is replaced first, then goes back.
      Named("ReadOnlyLicence")
          .Need(Needs::kReadOnlyFiles)
          .Prepare([](GameFolder& game) {
            fs::permissions(game.licence(), fs::perms::owner_write | fs::perms::group_write |
                                                fs::perms::others_write,
                            fs::perm_options::remove);
          })
          .Fails(File::kLicence, "Access is denied.", "Access denied."),

      // A mod manager's stored file stays as it was.
      Named("HardLinkedModel")
          .Need(Needs::kHardLinks)
          .Prepare([](GameFolder& game) {
            fs::create_directory(game.root() / "store");
            fs::rename(game.model(), game.root() / "store" / kModelName);
            fs::create_hard_link(game.root() / "store" / kModelName, game.model());
          })
          .Keeps(std::string("store/") + kModelName, kOriginalModel),
      // The link is replaced; the file it leads to is not written.
      Named("SymbolicLinkModel")
          .Need(Needs::kSymbolicLinks)
          .Prepare([](GameFolder& game) {
            fs::create_directory(game.root() / "store");
            fs::rename(game.model(), game.root() / "store" / kModelName);
            fs::create_symlink(game.root() / "store" / kModelName, game.model());
          })
          .Keeps(std::string("store/") + kModelName, kOriginalModel),

      // The game's folders and files spelt in other case, as a game folder
      // made on Windows may be: the file system finds them under the
      // program's names, natively and under Wine, and the folders keep their
      // spelling. The two files are replaced by a rename to the program's
      // names, which they then bear, natively and under Wine; the check of
      // the vehicle's folder takes either spelling, but no second name.
      Named("GameNamesInOtherCase")
          .Need(Needs::kIgnoredCase)
          .Prepare([](GameFolder& game) {
            const fs::path game_folder = game.root() / "game";
            const fs::path vehicle = game_folder / "AUTOS" / "Tarven_R76_Zivil_ZT9";
            Respell(game_folder / "Autos", game_folder / "AUTOS");
            Respell(vehicle / "textures", vehicle / "Textures");
            Respell(vehicle / "Textures" / "License.ptx", vehicle / "Textures" / "license.ptx");
            Respell(vehicle / kModelName, vehicle / "tarven_r76_zivil_zt9.MOX");
          })
          .Spelt({"game/AUTOS", "game/AUTOS/Tarven_R76_Zivil_ZT9/Textures"}),
  };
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
  // What the design's files hold is what the vehicle's must hold afterwards.
  const std::string model_design = ReadFile(game.design(v, ".mox"));
  const std::string licence_design = ReadFile(game.design(v, "Lic.ptx"));
  if (row.prepare) row.prepare(game);
  ASSERT_FALSE(testing::Test::HasFailure());

  const ChildResult result = RunSwitcher(game, EnglishRoadInput(v));

  ASSERT_FALSE(result.timed_out) << result.out;
  EXPECT_EQ(result.out, EnglishRoad(v, row.fails() ? Copy::kFailed : Copy::kBoth));
  EXPECT_EQ(result.err, row.Err());
  EXPECT_EQ(result.exit_status, row.fails() ? 1 : 0);
  if (row.fails()) {
    const auto expected = [](Holds holds, const std::string& original) {
      return holds == Holds::kOriginal ? original : std::string("<missing>");
    };
    EXPECT_EQ(ReadFile(game.model()), expected(row.model_before, kOriginalModel));
    EXPECT_EQ(ReadFile(game.licence()), expected(row.licence_before, kOriginalLicence));
    if (row.model_before == Holds::kFolder) {
      EXPECT_TRUE(fs::is_directory(game.model()) && fs::is_empty(game.model()));
    }
  } else {
    // Compared whole first would print megabytes on a difference.
    EXPECT_TRUE(ReadFile(game.model()) == model_design) << "the model differs";
    EXPECT_TRUE(ReadFile(game.licence()) == licence_design) << "the licence differs";
    // Each is a file of its own now, not a link to somewhere else.
    for (const fs::path& file : {game.model(), game.licence()}) {
      EXPECT_FALSE(fs::is_symlink(file)) << file;
      EXPECT_EQ(fs::hard_link_count(file), 1u) << file;
    }
  }
  for (const auto& [file, bytes] : row.kept) {
    EXPECT_EQ(ReadFile(game.root() / file), bytes) << file;
  }
  std::vector<std::string> own;
  for (const std::string& name : kVehicleFiles) own.push_back(Folded(name));
  if (row.licence_before == Holds::kMissing) own = {Folded(kModelName)};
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
