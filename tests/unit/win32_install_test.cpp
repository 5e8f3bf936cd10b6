// The Windows layer's install when the last step fails: the copy cannot be
// moved into the destination's place. The failure is reported, and the
// destination stays as it was with no old file left aside.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/install.h"
#include "platform/win32_files.h"
#include "platform/win32_install.h"

namespace {

std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"switcher-install-" +
                              std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::string Read(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char bytes[256];
  DWORD got = 0;
  ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(file);
  return std::string(bytes, got);
}

// The names in the folder besides the destination's own.
int OthersIn(const std::wstring& folder, const std::wstring& own) {
  int others = 0;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && name != own) ++others;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return others;
}

TEST(PutInPlace, AMoveThatFailsIsReportedAndChangesNothing) {
  const std::wstring folder = TemporaryFolder();
  const std::wstring destination = folder + L"\\Tarven.mox";
  const HANDLE old = CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(old, "old", 3, &written, nullptr);
  CloseHandle(old);

  platform::BeginInstall();
  const HANDLE copy = platform::CreateTemporaryFor(destination.c_str());
  ASSERT_NE(copy, INVALID_HANDLE_VALUE);
  WriteFile(copy, "new", 3, &written, nullptr);
  CloseHandle(copy);
  // Whoever holds the finished copy open without letting it be moved keeps
  // it from taking the destination's place.
  std::wstring temporary;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((destination + L".~*.tmp").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  temporary = folder + L"\\" + found.cFileName;
  const HANDLE holder = CreateFileW(temporary.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  const DWORD error = platform::PutInPlace(destination.c_str(), "Tarven.mox");

  CloseHandle(holder);
  EXPECT_FALSE(platform::EndInstall(false));
  EXPECT_NE(error, 0u);
  EXPECT_EQ(Read(destination), "old");
  DeleteFileW(temporary.c_str());
  EXPECT_EQ(OthersIn(folder, L"Tarven.mox"), 0) << "an old file was left aside";
  DeleteFileW(destination.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
