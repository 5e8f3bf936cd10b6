// The game's files under faults a player meets: repeated installs, a huge
// model, a write that fails half way. Links, folders and full disks in the
// vehicle's folder are the safety table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

std::string InputFor(Variant v) {
  return v == Variant::kTaskUnit ? "1\n4\n1\nn\n" : "1\n4\n2\nn\n";
}

std::string TranscriptOf(Variant v, Copy copy) {
  return kStart + kEn.loading + kEn.vehicles + kEn.designs +
         Install(kEn, v, copy) + kEn.farewell;
}

std::string ModelOf(Variant v) {
  return ContentOf(v == Variant::kTaskUnit ? "TarvenTaskUnit.mox"
                                           : "TarvenZivil.mox");
}

std::string LicenceOf(Variant v) {
  return ContentOf(v == Variant::kTaskUnit ? "TarvenTaskUnitLic.ptx"
                                           : "TarvenZivilLic.ptx");
}

// Everything below a folder, relative and sorted: leftovers show up here.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kVehicleFiles = {
    "Tarven_R76_Zivil_ZT9.mox", "textures", "textures/License.ptx"};

// A file whose every 8-byte word holds its own offset, so that a misplaced
// or missing block cannot look right.
void WritePattern(const fs::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  for (std::uint64_t at = 0; at < size;) {
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = at + i * 8;
    const std::uint64_t n = std::min<std::uint64_t>(size - at, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(n));
    at += n;
  }
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  std::vector<char> buf_a(1 << 20);
  std::vector<char> buf_b(1 << 20);
  while (in_a && in_b) {
    in_a.read(buf_a.data(), static_cast<std::streamsize>(buf_a.size()));
    in_b.read(buf_b.data(), static_cast<std::streamsize>(buf_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(buf_a.begin(), buf_a.begin() + in_a.gcount(),
                    buf_b.begin())) {
      return false;
    }
  }
  return true;
}

TEST(FileFaults, TheLastInstalledDesignIsExactlyWhatIsThere) {
  GameFolder game;
  // The Task Unit's files are longer than the Zivil's: a copy that did not
  // replace the whole file would leave a tail behind.
  for (Variant v : {Variant::kTaskUnit, Variant::kTaskUnit, Variant::kZivil}) {
    const ChildResult result = RunSwitcher(game, InputFor(v));
    EXPECT_EQ(result.out, TranscriptOf(v, Copy::kBoth));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(ReadFile(game.model()), ModelOf(v));
    EXPECT_EQ(ReadFile(game.licence()), LicenceOf(v));
    EXPECT_EQ(Listing(game.vehicle()), kVehicleFiles);
  }
}

TEST(FileFaults, AHugeModelIsCopiedWholeAndExact) {
  GameFolder game;
  const fs::path source = game.designs() / "TarvenZivil.mox";
  WritePattern(source, (std::uint64_t{300} << 20) + 4321);

  const ChildResult result = RunSwitcher(game, InputFor(Variant::kZivil), 300);

  EXPECT_EQ(result.out, TranscriptOf(Variant::kZivil, Copy::kBoth));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(SameBytes(source, game.model()));
  EXPECT_EQ(ReadFile(game.licence()), LicenceOf(Variant::kZivil));
}

TEST(FileFaults, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  if (UnderWine()) {
    GTEST_SKIP() << "Wine's own processes cannot run under a file size limit";
  }
  GameFolder game;
  WritePattern(game.designs() / "TarvenZivil.mox", 4 << 20);

  // Writes beyond 1 MiB fail, as they would on a full disk.
  const ChildResult result =
      RunSwitcher(game, InputFor(Variant::kZivil), 60, 1 << 20);

  EXPECT_EQ(result.out, TranscriptOf(Variant::kZivil, Copy::kFailed));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "There is not enough space on the disk.\n");
  EXPECT_EQ(ReadFile(game.model()), kOriginalModel);
  EXPECT_EQ(ReadFile(game.licence()), LicenceOf(Variant::kZivil));
  EXPECT_EQ(Listing(game.vehicle()), kVehicleFiles);
}

}  // namespace
