// The Windows layer's file helpers, each on its own: full paths, the names of
// temporary files, and a copy whose writes come back short.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32_files.h"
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

// ---- temporary names ------------------------------------------------------------

std::wstring TemporaryName(const std::wstring& beside, int attempt) {
  std::wstring id(8, L'0');
  DWORD rest = GetCurrentProcessId();
  for (int digit = 7; digit >= 0; --digit, rest >>= 4) {
    id[static_cast<std::size_t>(digit)] = L"0123456789abcdef"[rest & 15];
  }
  return beside + L".~" + id + L"." + std::to_wstring(attempt) + L".tmp";
}

TEST(CreateTemporary, TakesTheNextNameWhenALeftoverHasIt) {
  Folder folder;
  const std::wstring beside = folder / L"Tarven.mox";
  Write(TemporaryName(beside, 0), "left by an earlier process");
  std::vector<wchar_t> name(kPathRoom);

  const HANDLE file = platform::CreateTemporary(beside.c_str(), name.data());

  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(file);
  EXPECT_EQ(std::wstring(name.data()), TemporaryName(beside, 1));
  EXPECT_EQ(Read(TemporaryName(beside, 0)), "left by an earlier process");
  EXPECT_EQ(Read(TemporaryName(beside, 1)), "");
}

TEST(CreateTemporary, GivesUpWhenEveryNameIsTaken) {
  Folder folder;
  const std::wstring beside = folder / L"Tarven.mox";
  for (int attempt = 0; attempt <= 9; ++attempt) {
    Write(TemporaryName(beside, attempt), "taken");
  }
  std::vector<wchar_t> name(kPathRoom);

  const HANDLE file = platform::CreateTemporary(beside.c_str(), name.data());

  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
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

  const DWORD error =
      platform::CopyContents(in, out, buffer, sizeof buffer, ShortFirstWrite);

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

  const DWORD error =
      platform::CopyContents(in, nullptr, buffer, sizeof buffer, WritesNothing);

  CloseHandle(in);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
}

}  // namespace
