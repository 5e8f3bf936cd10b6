// What an install finds and leaves beside the file it replaces: the side
// names of earlier runs (temporaries ".tmp" and old files kept aside ".old",
// named after the file and the id of the run's process), which it steps
// over while it works and clears once it has succeeded, and only then; and
// nothing else that lies there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/journal.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// An install of two copies, as the dialogue's: the model, then the licence.
constexpr char kCopyModel[] = "COPY \"files\\design.mox\" \"game\\Tarven.mox\" > NUL";
constexpr char kCopyLicence[] =
    "COPY \"files\\design.ptx\" \"game\\License.ptx\" > NUL";

// "{own}" in a name stands for this process's id.
std::string Named(std::string name) {
  const std::size_t at = name.find("{own}");
  if (at != std::string::npos) name.replace(at, 5, std::to_string(platform::OwnId()));
  return name;
}

struct Leftovers {
  const char* name;
  std::vector<std::string> planted;  // beside game\Tarven.mox
  bool licence_source_there;
  bool installs;
  std::vector<std::string> stay;  // of the planted ones, those still there
};

void PrintTo(const Leftovers& tc, std::ostream* os) { *os << tc.name; }

// The id 0 never names a running process.
const Leftovers kCases[] = {
    {"ThisIdsNamesAreSteppedOverThenCleared",
     {"Tarven.mox.~{own}.0.tmp", "Tarven.mox.~{own}.0.old", "Tarven.mox.~{own}.1.old"},
     true, true, {}},
    {"AnEndedRunsFilesAreCleared",
     {"Tarven.mox.~0.0.tmp", "Tarven.mox.~0.3.old", "tarven.MOX.~0.0.old",
      "Tarven.mox.~4294967295.0.tmp"},
     true, true, {}},
    {"OtherNamesStay",
     {"Tarven.mox.bak", "Other.mox.~0.0.tmp", "Tarven.mox.~.0.tmp",
      "Tarven.mox.~12a.0.tmp", "Tarven.mox.~0.x.old", "Tarven.mox.~0.0.tmp.keep",
      "Tarven.mox.~0.0.new", "Tarven.mo.~0.0.tmp", "Tarven.mox.~4294967296.0.tmp",
      "Tarven.mox.~00000000000.0.tmp"},
     true, true,
     {"Tarven.mox.bak", "Other.mox.~0.0.tmp", "Tarven.mox.~.0.tmp",
      "Tarven.mox.~12a.0.tmp", "Tarven.mox.~0.x.old", "Tarven.mox.~0.0.tmp.keep",
      "Tarven.mox.~0.0.new", "Tarven.mo.~0.0.tmp", "Tarven.mox.~4294967296.0.tmp",
      "Tarven.mox.~00000000000.0.tmp"}},
    // An old file kept aside may be the last copy of the old design. The
    // model's copy is ready here; the licence's source is missing.
    {"AFailedInstallClearsNothing",
     {"Tarven.mox.~0.0.tmp", "Tarven.mox.~0.0.old"},
     false, false,
     {"Tarven.mox.~0.0.tmp", "Tarven.mox.~0.0.old"}},
    // An earlier run of this id left them under the names this run tries
    // first: they are stepped over, and with the install failed they stay.
    {"ThisIdsNamesStayWhenTheInstallFails",
     {"Tarven.mox.~{own}.0.tmp", "Tarven.mox.~{own}.0.old"},
     false, false,
     {"Tarven.mox.~{own}.0.tmp", "Tarven.mox.~{own}.0.old"}},
    {"EveryTemporaryNameTaken",
     {"Tarven.mox.~{own}.0.tmp", "Tarven.mox.~{own}.1.tmp", "Tarven.mox.~{own}.2.tmp",
      "Tarven.mox.~{own}.3.tmp", "Tarven.mox.~{own}.4.tmp", "Tarven.mox.~{own}.5.tmp",
      "Tarven.mox.~{own}.6.tmp", "Tarven.mox.~{own}.7.tmp", "Tarven.mox.~{own}.8.tmp",
      "Tarven.mox.~{own}.9.tmp"},
     true, false,
     {"Tarven.mox.~{own}.0.tmp", "Tarven.mox.~{own}.1.tmp", "Tarven.mox.~{own}.2.tmp",
      "Tarven.mox.~{own}.3.tmp", "Tarven.mox.~{own}.4.tmp", "Tarven.mox.~{own}.5.tmp",
      "Tarven.mox.~{own}.6.tmp", "Tarven.mox.~{own}.7.tmp", "Tarven.mox.~{own}.8.tmp",
      "Tarven.mox.~{own}.9.tmp"}},
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SideNames : public testing::TestWithParam<Leftovers> {};

TEST_P(SideNames, AreSteppedOverAndClearedOnlyAfterSuccess) {
  const Leftovers& tc = GetParam();
  const fs::path before = fs::current_path();
  const fs::path folder =
      fs::temp_directory_path() / ("switcher-install-" + std::string(tc.name));
  fs::remove_all(folder);
  fs::create_directories(folder / "files");
  fs::create_directories(folder / "game");
  fs::current_path(folder);
  std::ofstream("files/design.mox") << "new";
  if (tc.licence_source_there) std::ofstream("files/design.ptx") << "new licence";
  std::ofstream("game/Tarven.mox") << "old";
  std::ofstream("game/License.ptx") << "old licence";
  // Each planted file holds its own name, so that one written over or taken
  // for another shows.
  for (const std::string& name : tc.planted) {
    std::ofstream(fs::path("game") / Named(name)) << Named(name);
  }

  testing::internal::CaptureStderr();
  interpreter::BeginInstall();
  const bool model_copied = interpreter::RunCommand(kCopyModel);
  const bool licence_copied = interpreter::RunCommand(kCopyLicence);
  const bool installed = interpreter::EndInstall(model_copied && licence_copied);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string model = Read("game/Tarven.mox");
  const std::vector<std::string> names = Names("game");
  std::vector<std::string> stayed_unchanged;
  for (const std::string& name : tc.stay) {
    if (Read(fs::path("game") / Named(name)) == Named(name)) stayed_unchanged.push_back(name);
  }
  fs::current_path(before);
  fs::remove_all(folder);

  EXPECT_EQ(installed, tc.installs) << said;
  EXPECT_EQ(model, tc.installs ? "new" : "old");
  std::vector<std::string> expected = {"License.ptx", "Tarven.mox"};
  for (const std::string& name : tc.stay) expected.push_back(Named(name));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(stayed_unchanged, tc.stay) << "a file left there was written over";
  if (!tc.installs) {
    EXPECT_NE(said, "") << "a failure must be reported";
  }
}

// The journal has room for the install's two copies: a third COPY is
// refused and reported, and the install then changes nothing.
TEST(ThirdCopy, IsRefusedAndReported) {
  const fs::path before = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / "switcher-third-copy";
  fs::remove_all(folder);
  fs::create_directories(folder / "files");
  fs::create_directories(folder / "game");
  fs::current_path(folder);
  std::ofstream("files/design.mox") << "new";
  std::ofstream("files/design.ptx") << "new licence";
  std::ofstream("game/Tarven.mox") << "old";
  std::ofstream("game/License.ptx") << "old licence";

  testing::internal::CaptureStderr();
  interpreter::BeginInstall();
  const bool model_copied = interpreter::RunCommand(kCopyModel);
  const bool licence_copied = interpreter::RunCommand(kCopyLicence);
  const bool third_copied = interpreter::RunCommand(kCopyModel);
  const bool installed =
      interpreter::EndInstall(model_copied && licence_copied && third_copied);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string model = Read("game/Tarven.mox");
  const std::vector<std::string> names = Names("game");
  fs::current_path(before);
  fs::remove_all(folder);

  EXPECT_TRUE(model_copied);
  EXPECT_TRUE(licence_copied);
  EXPECT_FALSE(third_copied);
  EXPECT_FALSE(installed);
  EXPECT_EQ(said.rfind("game\\Tarven.mox: ", 0), 0u) << said;
  EXPECT_EQ(model, "old");
  EXPECT_EQ(names, (std::vector<std::string>{"License.ptx", "Tarven.mox"}));
}

INSTANTIATE_TEST_SUITE_P(Install, SideNames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Leftovers>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
