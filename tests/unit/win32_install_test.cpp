// The Windows layer's install when the last step fails: the copy cannot be
// moved into the destination's place. The failure is reported, and the
// destination stays as it was with no old file left aside.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/install.h"
#include "platform/win32_files.h"
#include "platform/win32_install.h"
#include "tests/unit/win32_test_folder.h"

namespace {

TEST(PutInPlace, AMoveThatFailsIsReportedAndChangesNothing) {
  const unit::Folder folder;
  const std::wstring destination = folder / L"Tarven.mox";
  unit::Write(destination, "old");

  platform::BeginInstall();
  const HANDLE copy = platform::CreateTemporaryFor(destination.c_str());
  ASSERT_NE(copy, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(copy, "new", 3, &written, nullptr);
  CloseHandle(copy);
  // Whoever holds the finished copy open without letting it be moved keeps
  // it from taking the destination's place.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((destination + L".~*.tmp").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const std::wstring temporary = folder / found.cFileName;
  const HANDLE holder = CreateFileW(temporary.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  const DWORD error = platform::PutInPlace(destination.c_str(), "Tarven.mox");

  CloseHandle(holder);
  EXPECT_FALSE(platform::EndInstall(false));
  EXPECT_NE(error, 0u);
  EXPECT_EQ(unit::Read(destination), "old");
  // The copy stays while it is held; nothing else may be left.
  DeleteFileW(temporary.c_str());
  EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"Tarven.mox"})
      << "an old file was left aside";
}

}  // namespace
