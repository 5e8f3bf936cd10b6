// Whole runs of the dialogue: typed input in, exact output, exit status,
// the vehicle's two files and the opened pictures out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTaskUnitPictures = {
    "files\\ZT9\\QVL_Tarven\\TarvenTaskUnit_front.jpg",
    "files\\ZT9\\QVL_Tarven\\TarvenTaskUnit_rear.jpg"};
const std::vector<std::string> kZivilPictures = {
    "files\\ZT9\\QVL_Tarven\\TarvenZivil_front.jpg",
    "files\\ZT9\\QVL_Tarven\\TarvenZivil_rear.jpg"};

// What a file of the vehicle holds afterwards.
enum class Holds { kOriginal, kTaskUnit, kZivil, kMissing };

std::string Expected(Holds holds, bool model) {
  switch (holds) {
    case Holds::kOriginal:
      return model ? kOriginalModel : kOriginalLicence;
    case Holds::kTaskUnit:
      return ContentOf(model ? "TarvenTaskUnit.mox" : "TarvenTaskUnitLic.ptx");
    case Holds::kZivil:
      return ContentOf(model ? "TarvenZivil.mox" : "TarvenZivilLic.ptx");
    case Holds::kMissing:
      break;
  }
  return "<missing>";
}

struct Case {
  std::string name;
  std::string input;
  std::string out;
  int status;
  Holds model;
  Holds licence;
  std::vector<std::string> pictures;
  std::function<void(GameFolder&)> prepare = nullptr;
  std::string addon = "game/addon";
  // What the command interpreter says of a failed copy (native, Wine).
  std::string native_error = "";
  std::string wine_error = "";
};

void RemoveFiles(GameFolder& game) { fs::remove_all(game.addon() / "files"); }
void RemoveZivilLicence(GameFolder& game) {
  fs::remove(game.designs() / "TarvenZivilLic.ptx");
}
void RemoveVehicle(GameFolder& game) { fs::remove_all(game.vehicle()); }
void RemoveTextures(GameFolder& game) {
  fs::remove_all(game.vehicle() / "textures");
}

std::vector<Case> Cases() {
  const auto& en = kEn;
  const auto& de = kDe;
  const std::string en_menu = kStart + en.loading + en.vehicles;
  const std::string de_menu = kStart + de.loading + de.vehicles;
  return {
      // The main roads.
      {"EnglishZivilNoPictures", "1\n4\n2\nn\n",
       en_menu + en.designs + Install(en, Variant::kZivil) + en.farewell, 0,
       Holds::kZivil, Holds::kZivil, {}},
      {"GermanTaskUnitWithPictures", "2\n4\n1\nJ\n",
       de_menu + de.designs + Install(de, Variant::kTaskUnit) + de.farewell, 0,
       Holds::kTaskUnit, Holds::kTaskUnit, kTaskUnitPictures},
      {"EnglishPicturesLowerCaseYes", "1\n4\n2\ny\n",
       en_menu + en.designs + Install(en, Variant::kZivil) + en.farewell, 0,
       Holds::kZivil, Holds::kZivil, kZivilPictures},
      {"GermanPicturesLowerCaseYes", "2\n4\n2\nj\n",
       de_menu + de.designs + Install(de, Variant::kZivil) + de.farewell, 0,
       Holds::kZivil, Holds::kZivil, kZivilPictures},
      {"EnglishYesKeyOfGermanIsNo", "1\n4\n1\nJ\n",
       en_menu + en.designs + Install(en, Variant::kTaskUnit) + en.farewell, 0,
       Holds::kTaskUnit, Holds::kTaskUnit, {}},
      {"GermanYesKeyOfEnglishIsNo", "2\n4\n1\nY\n",
       de_menu + de.designs + Install(de, Variant::kTaskUnit) + de.farewell, 0,
       Holds::kTaskUnit, Holds::kTaskUnit, {}},

      // Language fallback: the notice, a key press, then English.
      {"FallbackToEnglish", "x\n \n4\n2\nn\n",
       kStart + kFallback + en.loading + en.vehicles + en.designs +
           Install(en, Variant::kZivil) + en.farewell,
       0, Holds::kZivil, Holds::kZivil, {}},

      // Quit confirmation: each language's own yes keys only.
      {"EnglishQuitUpperY", "1\nq\nY\n", en_menu + en.quit + en.farewell, 0,
       Holds::kOriginal, Holds::kOriginal, {}},
      {"EnglishQuitLowerY", "1\nQ\ny\n", en_menu + en.quit + en.farewell, 0,
       Holds::kOriginal, Holds::kOriginal, {}},
      {"GermanQuitLowerJ", "2\nq\nj\n", de_menu + de.quit + de.farewell, 0,
       Holds::kOriginal, Holds::kOriginal, {}},
      {"GermanQuitDeclinedByY", "2\nq\nY\nQ\nJ\n",
       de_menu + de.quit + de.quit_declined + de.vehicles + de.quit +
           de.farewell,
       0, Holds::kOriginal, Holds::kOriginal, {}},
      {"EnglishQuitDeclinedByJ", "1\nq\nJ\nq\ny\n",
       en_menu + en.quit + en.quit_declined + en.vehicles + en.quit +
           en.farewell,
       0, Holds::kOriginal, Holds::kOriginal, {}},

      // Menu errors and the design menu's way back.
      {"VehicleErrorsAndNoVariants", "1\n0\n5\nZ\n1\n2\n3\nq\ny\n",
       en_menu + en.vehicle_error + en.vehicles + en.vehicle_error +
           en.vehicles + en.vehicle_error + en.vehicles + en.no_variants +
           en.vehicles + en.no_variants + en.vehicles + en.no_variants +
           en.vehicles + en.quit + en.farewell,
       0, Holds::kOriginal, Holds::kOriginal, {}},
      {"GermanNoVariantsAndError", "2\n3\n0\nq\nj\n",
       de_menu + de.no_variants + de.vehicles + de.vehicle_error +
           de.vehicles + de.quit + de.farewell,
       0, Holds::kOriginal, Holds::kOriginal, {}},
      {"EnglishDesignAbortAndError", "1\n4\nx\n4\n3\n1\nn\n",
       en_menu + en.designs + en.design_aborted + en.vehicles + en.designs +
           en.design_error + en.designs + Install(en, Variant::kTaskUnit) +
           en.farewell,
       0, Holds::kTaskUnit, Holds::kTaskUnit, {}},
      {"GermanDesignAbortAndError", "2\n4\nX\n4\nq\n2\nn\n",
       de_menu + de.designs + de.design_aborted + de.vehicles + de.designs +
           de.design_error + de.designs + Install(de, Variant::kZivil) +
           de.farewell,
       0, Holds::kZivil, Holds::kZivil, {}},

      // Only the first character counts; the rest answers later prompts.
      {"OneLineAnswersTwoPrompts", "1\n4 1\nn\n",
       en_menu + en.designs + Install(en, Variant::kTaskUnit) + en.farewell, 0,
       Holds::kTaskUnit, Holds::kTaskUnit, {}},
      {"BlankLinesAreSkipped", "\n   \n\t 1\n\n\n   q\r\ny\n",
       en_menu + en.quit + en.farewell, 0, Holds::kOriginal, Holds::kOriginal,
       {}},
      {"WordQuitAnswersFourPrompts", "1\nquit",
       en_menu + en.quit + en.quit_declined + en.vehicles + en.vehicle_error +
           en.vehicles + en.vehicle_error + en.vehicles,
       1, Holds::kOriginal, Holds::kOriginal, {}},

      // End of input: the program stops instead of asking forever.
      {"EndOfInputAtLanguageMenu", "", kStart, 1, Holds::kOriginal,
       Holds::kOriginal, {}},
      {"OnlyBlanksThenEnd", "  \n\n \t\n", kStart, 1, Holds::kOriginal,
       Holds::kOriginal, {}},
      {"EndOfInputAtDesignMenu", "2\n4\n", de_menu + de.designs, 1,
       Holds::kOriginal, Holds::kOriginal, {}},
      {"EndOfInputAtQuitQuestion", "1\nq", en_menu + en.quit, 1,
       Holds::kOriginal, Holds::kOriginal, {}},
      {"EndOfInputAtPreviewMeansNo", "1\n4\n2",
       en_menu + en.designs + Install(en, Variant::kZivil) + en.farewell, 0,
       Holds::kZivil, Holds::kZivil, {}},

      // Copies that fail are reported as failures.
      {"FilesFolderMissing", "1\n4\n2\nn\n",
       en_menu + en.designs + Install(en, Variant::kZivil, Copy::kFailed) +
           en.farewell,
       1, Holds::kOriginal, Holds::kOriginal, {}, RemoveFiles, "game/addon",
       "The system cannot find the path specified.\n"
       "The system cannot find the path specified.\n",
       "Path not found."},
      {"LicenceSourceMissing", "1\n4\n2\ny\n",
       en_menu + en.designs + Install(en, Variant::kZivil, Copy::kFailed) +
           en.farewell,
       1, Holds::kZivil, Holds::kOriginal, kZivilPictures, RemoveZivilLicence,
       "game/addon", "The system cannot find the file specified.\n",
       "File not found."},
      {"VehicleFolderMissing", "1\n4\n1\nn\n",
       en_menu + en.designs + Install(en, Variant::kTaskUnit, Copy::kFailed) +
           en.farewell,
       1, Holds::kMissing, Holds::kMissing, {}, RemoveVehicle, "game/addon",
       "The system cannot find the path specified.\n"
       "The system cannot find the path specified.\n",
       "Path not found."},
      {"GermanTexturesFolderMissing", "2\n4\n1\n",
       de_menu + de.designs + Install(de, Variant::kTaskUnit, Copy::kFailed) +
           de.farewell,
       1, Holds::kTaskUnit, Holds::kMissing, {}, RemoveTextures, "game/addon",
       "The system cannot find the path specified.\n", "Path not found."},

      // The game may live anywhere.
      {"PathWithBlanksAndUmlauts", "1\n4\n1\ny\n",
       en_menu + en.designs + Install(en, Variant::kTaskUnit) + en.farewell, 0,
       Holds::kTaskUnit, Holds::kTaskUnit, kTaskUnitPictures, nullptr,
       "Spiele/\xC3\x9C" "bungs Mod/Design Switcher"},
  };
}

void PrintTo(const Case& tc, std::ostream* os) { *os << tc.name; }

class Transcript : public testing::TestWithParam<Case> {};

TEST_P(Transcript, RunsAsTyped) {
  const Case& tc = GetParam();
  GameFolder game(tc.addon);
  if (tc.prepare) tc.prepare(game);

  const ChildResult result = RunSwitcher(game, tc.input);

  ASSERT_FALSE(result.timed_out) << result.out;
  EXPECT_EQ(result.out, tc.out);
  EXPECT_EQ(result.exit_status, tc.status) << result.err;
  EXPECT_EQ(ReadFile(game.model()), Expected(tc.model, true));
  EXPECT_EQ(ReadFile(game.licence()), Expected(tc.licence, false));
  EXPECT_EQ(OpenedPictures(game, result), tc.pictures) << result.err;
  if (!UnderWine()) {
    EXPECT_EQ(result.err, tc.native_error);
  } else {
    EXPECT_NE(result.err.find(tc.wine_error), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, Transcript, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

}  // namespace
