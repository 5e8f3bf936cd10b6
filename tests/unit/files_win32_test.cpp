// The Windows layer's file helpers, each on its own: full paths, waiting for
// a file in use and nothing else, a link whose name is taken, a flush that
// fails, and a copy whose writes come back short.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_win32.h"
#include "platform/in_use_win32.h"
#include "platform/paths_win32.h"
#include "tests/unit/win32_test_folder.h"

namespace {

using platform::kPathRoom;
using unit::Folder;
using unit::Read;
using unit::Write;

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring text(folder, n);
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  return text;
}

// ---- FullPath ----------------------------------------------------------------

struct PathCase {
  const char* name;
  std::string written;
  std::wstring full;  // empty: refused
};

void PrintTo(const PathCase& tc, std::ostream* os) { *os << tc.name; }

std::vector<PathCase> PathCases() {
  const std::wstring here = L"\\\\?\\" + CurrentFolder();
  std::wstring parent = CurrentFolder();
  parent.pop_back();
  parent = L"\\\\?\\" + parent.substr(0, parent.find_last_of(L'\\') + 1);
  return {
      {"Relative", "files\\ZT9\\TarvenZivil.mox", here + L"files\\ZT9\\TarvenZivil.mox"},
      {"UpToTheParent", "..\\Autos\\Tarven.mox", parent + L"Autos\\Tarven.mox"},
      {"AlreadyPrefixed", "\\\\?\\C:\\Games\\Autos\\x.mox", L"\\\\?\\C:\\Games\\Autos\\x.mox"},
      {"Share", "\\\\server\\share\\Autos\\x.mox", L"\\\\?\\UNC\\server\\share\\Autos\\x.mox"},
      {"NonAscii", "\xC3\x9C" "bung\\x.mox", here + L"\u00DC" L"bung\\x.mox"},
      {"Empty", "", L""},
      {"NotUtf8", "files\\\xFF.mox", L""},
      {"LongerThanAnyPath", "C:\\" + std::string(kPathRoom, 'x'), L""},
      // Fits the call, but not once the prefix is added.
      {"NoRoomForThePrefix", "C:\\" + std::string(kPathRoom - 5, 'x'), L""},
  };
}

class FullPath : public testing::TestWithParam<PathCase> {};

TEST_P(FullPath, IsMadeFullAndPrefixedOrRefused) {
  const PathCase& tc = GetParam();
  std::vector<wchar_t> path(kPathRoom);
  std::vector<wchar_t> scratch(kPathRoom);

  const DWORD error = platform::FullPath(tc.written, path.data(), scratch.data());

  if (tc.full.empty()) {
    EXPECT_NE(error, 0u);
  } else {
    ASSERT_EQ(error, 0u);
    EXPECT_EQ(std::wstring(path.data()), tc.full);
  }
}

INSTANTIATE_TEST_SUITE_P(Win32, FullPath, testing::ValuesIn(PathCases()),
                         [](const testing::TestParamInfo<PathCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- waiting for a file in use ---------------------------------------------------

struct PatienceCase {
  const char* name;
  std::vector<DWORD> outcomes;  // what each try returns; the last one repeats
  std::size_t tries;            // how many tries are made
  DWORD result;
  DWORD paused;  // milliseconds paused in all
};

void PrintTo(const PatienceCase& tc, std::ostream* os) { *os << tc.name; }

const PatienceCase kPatienceCases[] = {
    {"DoneAtOnce", {0}, 1, 0, 0},
    {"AMissingFolderIsNotInUse", {ERROR_PATH_NOT_FOUND}, 1, ERROR_PATH_NOT_FOUND, 0},
    {"AMissingFileIsNotInUse", {ERROR_FILE_NOT_FOUND}, 1, ERROR_FILE_NOT_FOUND, 0},
    {"AFullDiskIsNotInUse", {ERROR_DISK_FULL}, 1, ERROR_DISK_FULL, 0},
    {"AMomentsSharingViolation",
     {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, 0}, 3, 0, 30},
    {"AMomentsAccessDenied", {ERROR_ACCESS_DENIED, 0}, 2, 0, 10},
    {"InUseThenAnotherFailure",
     {ERROR_SHARING_VIOLATION, ERROR_PATH_NOT_FOUND}, 2, ERROR_PATH_NOT_FOUND, 10},
    // 10 + 20 + ... + 640 ms, then the rest of the two seconds.
    {"InUseThroughout", {ERROR_SHARING_VIOLATION}, 9, ERROR_SHARING_VIOLATION, 2000},
};

class Patience : public testing::TestWithParam<PatienceCase> {};

DWORD paused_in_all = 0;
void WINAPI CountPause(DWORD milliseconds) { paused_in_all += milliseconds; }

TEST_P(Patience, OnlyAFileInUseIsWaitedFor) {
  const PatienceCase& tc = GetParam();
  std::size_t tries = 0;
  paused_in_all = 0;

  const DWORD result = platform::Patiently(
      [&] {
        const std::size_t at = tries < tc.outcomes.size() ? tries : tc.outcomes.size() - 1;
        ++tries;
        return tc.outcomes[at];
      },
      CountPause);

  EXPECT_EQ(result, tc.result);
  EXPECT_EQ(tries, tc.tries);
  EXPECT_EQ(paused_in_all, tc.paused);
}

INSTANTIATE_TEST_SUITE_P(Win32, Patience, testing::ValuesIn(kPatienceCases),
                         [](const testing::TestParamInfo<PatienceCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- keeping a file aside, flushing ------------------------------------------------

TEST(Link, ANameThatIsTakenIsSaidToBeTakenAndLeftAlone) {
  Folder folder;
  const std::wstring file = folder / L"Tarven.mox";
  const std::wstring aside = folder / L"Tarven.mox.old";
  Write(file, "game");
  Write(aside, "left by an earlier process");

  const platform::Error error = platform::Link(file.c_str(), aside.c_str());

  EXPECT_TRUE(platform::NameTaken(error)) << error;
  EXPECT_EQ(Read(file), "game");
  EXPECT_EQ(Read(aside), "left by an earlier process");
}

TEST(Flush, AFlushThatFailsIsAnError) {
  Folder folder;
  Write(folder / L"in", "bytes");
  // Opened for reading only: there is nothing it may flush.
  const HANDLE file = CreateFileW((folder / L"in").c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  const platform::Error error = platform::Flush(file);

  CloseHandle(file);
  EXPECT_NE(error, 0u);
}

// ---- short writes --------------------------------------------------------------

// Writes at most 7 bytes on its first call, as Wine does when the disk fills
// (a later write would say why); then writes all it is given.
BOOL WINAPI ShortFirstWrite(HANDLE file, LPCVOID bytes, DWORD size,
                            LPDWORD written, LPOVERLAPPED overlapped) {
  static bool cut_short = false;
  if (!cut_short && size > 7) {
    cut_short = true;
    size = 7;
  }
  return WriteFile(file, bytes, size, written, overlapped);
}

BOOL WINAPI WritesNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  return TRUE;
}

TEST(CopyContents, CarriesOnAfterAShortWrite) {
  Folder folder;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
  Write(folder / L"in", bytes);
  const HANDLE in = CreateFileW((folder / L"in").c_str(), GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE out = CreateFileW((folder / L"out").c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_NEW, 0, nullptr);
  char buffer[256];

  bool reading = true;
  const DWORD error = platform::CopyContents(in, out, buffer, sizeof buffer,
                                             reading, ShortFirstWrite);

  CloseHandle(in);
  CloseHandle(out);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(Read(folder / L"out"), bytes);
}

TEST(CopyContents, AWriteThatWritesNothingFails) {
  Folder folder;
  Write(folder / L"in", "some bytes");
  const HANDLE in = CreateFileW((folder / L"in").c_str(), GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[256];

  bool reading = true;
  const DWORD error = platform::CopyContents(in, nullptr, buffer, sizeof buffer,
                                             reading, WritesNothing);

  CloseHandle(in);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_FALSE(reading) << "the write failed, not the read";
}

}  // namespace
