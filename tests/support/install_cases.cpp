#include "support/install_cases.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path Stored(const GameFolder& game, const fs::path& file) {
  return game.root() / "store" / file.filename();
}

}  // namespace

fs::path StoredModel(const GameFolder& game) { return Stored(game, game.model()); }
fs::path StoredLicence(const GameFolder& game) { return Stored(game, game.licence()); }

void LinkFromStore(GameFolder& game, const fs::path& file, Link link) {
  const fs::path stored = Stored(game, file);
  fs::create_directories(stored.parent_path());
  fs::rename(file, stored);
  if (link == Link::kHard) {
    fs::create_hard_link(stored, file);
  } else {
    fs::create_symlink(stored, file);
  }
}

void RemoveWritePermission(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void ExpectContent(const fs::path& path, Content content, File file, Variant installed) {
  EXPECT_EQ(ContentAt(path, file, installed), content) << path;
  if (content == Content::kNew) ExpectFileOfItsOwn(path);
  if (content == Content::kFolder) {
    EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path)) << path;
  }
}

void ExpectFileOfItsOwn(const fs::path& path) {
  EXPECT_FALSE(fs::is_symlink(path)) << path;
  EXPECT_EQ(fs::hard_link_count(path), 1u) << path;
}
