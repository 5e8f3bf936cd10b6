#include "support/target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

Target target;

// Wine's command interpreter on a picture it cannot open.
const std::string kCannotOpen = "Can't recognize '\"";
const std::string kCannotOpenEnd = "\"' as an internal or external command";
const std::string kCannotOpenLineEnd = ", or batch script.\r\n";

}  // namespace

const Target& TestTarget() { return target; }

bool UnderWine() { return !target.wine.empty(); }

ChildLaunch SwitcherLaunch(const GameFolder& game) {
  ChildLaunch launch;
  launch.argv = UnderWine() ? std::vector<std::string>{target.wine, target.program}
                          : std::vector<std::string>{target.program};
  launch.working_dir = game.addon().string();
  const char* path = std::getenv("PATH");
  launch.env_set = {"PATH=" + game.viewer_dir().string() + ":" +
                    (path != nullptr ? path : "/usr/bin:/bin")};
  return launch;
}

ChildResult RunSwitcher(const GameFolder& game, const std::string& input,
                        double timeout_seconds, long long file_size_limit) {
  ChildLaunch launch = SwitcherLaunch(game);
  launch.input = input;
  launch.timeout_seconds = timeout_seconds;
  launch.file_size_limit = file_size_limit;
  return RunChild(launch);
}

std::vector<std::string> OpenedPictures(const GameFolder& game,
                                        const ChildResult& result) {
  std::vector<std::string> pictures;
  if (!UnderWine()) {
    for (std::string picture : game.OpenedPictures()) {
      for (char& ch : picture) {
        if (ch == '/') ch = '\\';
      }
      pictures.push_back(picture);
    }
    return pictures;
  }
  for (std::size_t at = result.err.find(kCannotOpen); at != std::string::npos;
       at = result.err.find(kCannotOpen, at + 1)) {
    const std::size_t start = at + kCannotOpen.size();
    const std::size_t end = result.err.find(kCannotOpenEnd, start);
    if (end == std::string::npos) break;
    pictures.push_back(result.err.substr(start, end - start));
  }
  return pictures;
}

std::string PictureComplaints(const std::vector<std::string>& pictures) {
  std::string said;
  if (!UnderWine()) return said;
  for (const std::string& picture : pictures) {
    said += kCannotOpen + picture + kCannotOpenEnd + kCannotOpenLineEnd;
  }
  return said;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--program=", 10) == 0) {
      target.program = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--wine=", 7) == 0) {
      target.wine = argv[i] + 7;
    }
  }
  if (target.program.empty()) {
    std::fprintf(stderr, "usage: %s --program=PATH [--wine=PATH]\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
