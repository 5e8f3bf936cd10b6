// An install that survives a power cut: each new file of the vehicle reaches
// the disk before it takes the old file's place, and natively the vehicle's
// folders are synced once the switch is made. Natively a preloaded library
// notes the program's flushes and renames in order; under Wine the relay
// trace shows the program's calls of FlushFileBuffers and MoveFileExW.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

namespace fs = std::filesystem;

// What the program did to a file, in the order it did it.
struct Event {
  enum Kind { kFlush, kRename } kind;
  std::string path;  // flushed, or renamed from
  std::string to;    // renamed to
};

std::vector<Event> NativeEvents(const fs::path& log) {
  std::vector<Event> events;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string call, path, to;
    words >> call >> path >> to;
    const std::string normal = fs::path(path).lexically_normal().string();
    if (call == "fsync") events.push_back({Event::kFlush, normal, ""});
    if (call == "rename") {
      events.push_back(
          {Event::kRename, normal, fs::path(to).lexically_normal().string()});
    }
  }
  return events;
}

// The quoted wide string at `at` in a relay line, unescaped, as a Unix path
// ("\\?\Z:\tmp\x" is /tmp/x).
std::string RelayPath(const std::string& line, std::size_t at) {
  const std::size_t start = line.find("L\"", at);
  std::string text;
  for (std::size_t i = start + 2; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\') ++i;
    text += line[i] == '\\' ? '/' : line[i];
  }
  const std::string drive = "//?/Z:";
  if (text.rfind(drive, 0) == 0) text.erase(0, drive.size());
  return text;
}

// Only the program's own calls: those that return into its image.
std::vector<Event> WineEvents(const std::string& relay) {
  std::vector<Event> events;
  std::map<std::string, std::string> handles;  // file handle -> path
  std::string created;
  std::istringstream in(relay);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" ret=14") == std::string::npos) continue;
    if (line.find("Call KERNEL32.CreateFileW(") != std::string::npos) {
      created = RelayPath(line, 0);
    } else if (line.find("Ret  KERNEL32.CreateFileW()") != std::string::npos) {
      const std::size_t at = line.find("retval=") + 7;
      handles[line.substr(at, line.find(' ', at) - at)] = created;
    } else if (line.find("Call KERNEL32.FlushFileBuffers(") != std::string::npos) {
      const std::size_t at = line.find('(') + 1;
      events.push_back({Event::kFlush, handles[line.substr(at, line.find(')') - at)], ""});
    } else if (line.find("Call KERNEL32.MoveFileExW(") != std::string::npos) {
      const std::size_t second = line.find(",", line.find("L\"") );
      events.push_back({Event::kRename, RelayPath(line, 0), RelayPath(line, second)});
    }
  }
  return events;
}

TEST(Durability, EachNewFileReachesTheDiskBeforeItTakesItsPlace) {
  GameFolder game;
  ChildLaunch launch = SwitcherLaunch(game);
  launch.input = EnglishRoadInput(Variant::kZivil);
  const fs::path log = game.root() / "calls.log";
  if (UnderWine()) {
    launch.env_set.push_back("WINEDEBUG=+relay");
  } else {
    Preload(launch, RECORD_FILE_CALLS_LIBRARY);
    launch.env_set.push_back("SWITCHER_CALL_LOG=" + log.string());
  }

  const ChildResult result = RunChild(launch);

  ASSERT_EQ(result.out, EnglishRoad(Variant::kZivil));
  ASSERT_EQ(result.exit_status, 0);
  const std::vector<Event> events =
      UnderWine() ? WineEvents(result.err) : NativeEvents(log);
  const std::string model = game.model().lexically_normal().string();
  const std::string licence = game.licence().lexically_normal().string();

  std::set<std::string> flushed;
  std::set<std::string> replaced;
  std::map<std::string, std::size_t> last_rename_in;  // folder -> event index
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    if (event.kind == Event::kFlush) {
      flushed.insert(event.path);
      continue;
    }
    last_rename_in[fs::path(event.to).parent_path().string()] = i;
    if (event.to != model && event.to != licence) continue;
    // The file that takes the vehicle's file's place was flushed before.
    EXPECT_EQ(flushed.count(event.path), 1u)
        << event.path << " became " << event.to << " unflushed";
    replaced.insert(event.to);
  }
  EXPECT_EQ(replaced, (std::set<std::string>{model, licence}));

  if (UnderWine()) return;  // Windows keeps its folders' entries itself
  for (const std::string& folder :
       {game.model().parent_path().string(), game.licence().parent_path().string()}) {
    bool synced_after = false;
    for (std::size_t i = last_rename_in[folder] + 1; i < events.size(); ++i) {
      synced_after |= events[i].kind == Event::kFlush && events[i].path == folder;
    }
    EXPECT_TRUE(synced_after) << folder << " not synced after its last rename";
  }
}

}  // namespace
