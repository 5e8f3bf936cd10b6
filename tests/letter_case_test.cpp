// A game folder made on Windows, where letter case does not matter, whose
// names differ from the command lines' only in case: the install finds the
// design's files and the game's, replaces the game's files where they are,
// and puts no second file beside one whose name differs only in case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/game_folder.h"
#include "support/expected_texts.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

const char kVehicle[] = "game/Autos/Tarven_R76_Zivil_ZT9/";
const char kDesigns[] = "game/addon/files/ZT9/QVL_Tarven/";

// Paths below the game's root folder, in the order of the renames.
struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<std::string> removed;
  bool pictures = false;
  // Where the Zivil design's model and licence must land, and the names the
  // install adds to the game folder.
  std::string model = std::string(kVehicle) + "Tarven_R76_Zivil_ZT9.mox";
  std::string licence = std::string(kVehicle) + "textures/License.ptx";
  std::vector<std::string> added;
  // The pictures opened, as the viewer was given them (backslashes).
  std::vector<std::string> opened;
};

void PrintTo(const Case& tc, std::ostream* os) { *os << tc.name; }

std::vector<Case> Cases() {
  const std::string vehicle = "game/AUTOS/Tarven_R76_Zivil_ZT9/";
  const std::string designs = "game/addon/Files/zt9/QVL_Tarven/";
  return {
      {"GameFoldersAndFilesInOtherCase",
       {{"game/Autos", "game/AUTOS"},
        {vehicle + "textures", vehicle + "Textures"},
        {vehicle + "Textures/License.ptx", vehicle + "Textures/license.ptx"},
        {vehicle + "Tarven_R76_Zivil_ZT9.mox", vehicle + "tarven_r76_zivil_zt9.MOX"}},
       {},
       false,
       vehicle + "tarven_r76_zivil_zt9.MOX",
       vehicle + "Textures/license.ptx",
       {},
       {}},
      {"DesignFilesInOtherCase",
       {{"game/addon/files", "game/addon/Files"},
        {"game/addon/Files/ZT9", "game/addon/Files/zt9"},
        {designs + "TarvenZivil.mox", designs + "TARVENZIVIL.MOX"},
        {designs + "TarvenZivilLic.ptx", designs + "tarvenzivillic.ptx"},
        {designs + "TarvenZivil_front.jpg", designs + "tarvenzivil_FRONT.jpg"}},
       {},
       true,
       std::string(kVehicle) + "Tarven_R76_Zivil_ZT9.mox",
       std::string(kVehicle) + "textures/License.ptx",
       {},
       {"Files\\zt9\\QVL_Tarven\\tarvenzivil_FRONT.jpg",
        "Files\\zt9\\QVL_Tarven\\TarvenZivil_rear.jpg"}},
      // A file that is not there is made with its name as written, in the
      // folder that differs only in case.
      {"MissingLicenceInFolderOfOtherCase",
       {{std::string(kVehicle) + "textures", std::string(kVehicle) + "TEXTURES"}},
       {std::string(kVehicle) + "TEXTURES/License.ptx"},
       false,
       std::string(kVehicle) + "Tarven_R76_Zivil_ZT9.mox",
       std::string(kVehicle) + "TEXTURES/License.ptx",
       {std::string(kVehicle) + "TEXTURES/License.ptx"},
       {}},
  };
}

// Every name below the game's folder, relative to the root and sorted.
std::vector<std::string> Listing(const GameFolder& game) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(game.root() / "game")) {
    names.push_back(fs::relative(entry.path(), game.root()).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class LetterCase : public testing::TestWithParam<Case> {};

TEST_P(LetterCase, InstallUsesTheNamesTheFolderHas) {
  const Case& tc = GetParam();
  GameFolder game;
  for (const auto& [from, to] : tc.renamed) fs::rename(game.root() / from, game.root() / to);
  for (const std::string& file : tc.removed) fs::remove(game.root() / file);
  std::vector<std::string> expected_names = Listing(game);
  expected_names.insert(expected_names.end(), tc.added.begin(), tc.added.end());
  std::sort(expected_names.begin(), expected_names.end());

  const Variant zivil = Variant::kZivil;
  const ChildResult result = RunSwitcher(game, tc.pictures ? "1\n4\n2\ny\n" : "1\n4\n2\nn\n");

  ASSERT_FALSE(result.timed_out) << result.out;
  EXPECT_EQ(result.out, EnglishRoad(zivil));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(game.root() / tc.model), ModelOf(zivil));
  EXPECT_EQ(ReadFile(game.root() / tc.licence), LicenceOf(zivil));
  EXPECT_EQ(Listing(game), expected_names);
  EXPECT_EQ(OpenedPictures(game, result), tc.opened);
}

INSTANTIATE_TEST_SUITE_P(Names, LetterCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

}  // namespace
