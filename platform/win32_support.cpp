#include "platform/win32_support.h"

namespace platform {
namespace {

// Appends `text` at `at` in a path buffer; returns the new end, or nullptr
// when the path would not fit.
wchar_t* Append(wchar_t* path, wchar_t* at, const wchar_t* text) {
  for (; *text != L'\0'; ++text) {
    if (at - path >= static_cast<long long>(kPathRoom) - 1) return nullptr;
    *at++ = *text;
  }
  *at = L'\0';
  return at;
}

}  // namespace

DWORD FullPath(std::string_view written, wchar_t* path, wchar_t* scratch) {
  if (written.empty() || written.size() >= kPathRoom) return ERROR_INVALID_NAME;
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, written.data(),
                          static_cast<int>(written.size()), path, kPathRoom - 1);
  if (n == 0) return GetLastError();
  path[n] = L'\0';
  const DWORD full_length = GetFullPathNameW(path, kPathRoom, scratch, nullptr);
  if (full_length == 0) return GetLastError();
  if (full_length >= kPathRoom) return ERROR_FILENAME_EXCED_RANGE;

  const wchar_t* rest = scratch;
  wchar_t* at = path;
  if (scratch[0] == L'\\' && scratch[1] == L'\\') {
    if (scratch[2] != L'?' && scratch[2] != L'.') {  // \\server\share\...
      at = Append(path, at, L"\\\\?\\UNC");
      rest = scratch + 1;
    }
  } else {
    at = Append(path, at, L"\\\\?\\");
  }
  if (at == nullptr || Append(path, at, rest) == nullptr) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

DWORD MoveWaitingOutHolds(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return Patiently([&] { return MoveFileExW(from, to, flags) ? 0 : GetLastError(); });
}

DWORD DeleteWaitingOutHolds(const wchar_t* file) {
  return Patiently([&] { return DeleteFileW(file) ? 0 : GetLastError(); });
}

DWORD WaitUntilReplaceable(const wchar_t* file) {
  return Patiently([&]() -> DWORD {
    const HANDLE probe = CreateFileW(
        file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(probe);
    return 0;
  });
}

DWORD CopyContents(HANDLE in, HANDLE out, char* buffer, DWORD size,
                   bool& reading, WriteCall write) {
  reading = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, size, &got, nullptr)) {
      reading = true;
      return GetLastError();
    }
    if (got == 0) return 0;
    // Wine reports a write cut short by a full disk as a success with fewer
    // bytes; the next write says why.
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!write(out, buffer + done, got - done, &put, nullptr)) {
        return GetLastError();
      }
      if (put == 0) return ERROR_WRITE_FAULT;
      done += put;
    }
  }
}

void WriteError(const wchar_t* text, DWORD length) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, text, length, &written, nullptr);
    return;
  }
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = CP_OEMCP;
  char bytes[4 * 4096];
  const int size =
      WideCharToMultiByte(code_page, 0, text, static_cast<int>(length), bytes,
                          sizeof bytes, nullptr, nullptr);
  if (size > 0) WriteFile(err, bytes, static_cast<DWORD>(size), &written, nullptr);
}

void ReportError(std::string_view file, DWORD error) {
  wchar_t text[4096];
  constexpr DWORD kWordsRoom = 512;
  // The file as the command line names it; a name too long for the line is
  // cut short, the words never. UTF-8 has no fewer bytes than UTF-16 units.
  constexpr std::size_t kNameRoom = 4096 - kWordsRoom - 2;
  const std::size_t bytes = file.size() < kNameRoom ? file.size() : kNameRoom;
  const int name_length =
      MultiByteToWideChar(CP_UTF8, 0, file.data(), static_cast<int>(bytes), text,
                          static_cast<int>(kNameRoom));
  DWORD n = name_length > 0 ? static_cast<DWORD>(name_length) : 0;
  text[n++] = L':';
  text[n++] = L' ';
  const DWORD start = n;
  n += FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                          FORMAT_MESSAGE_MAX_WIDTH_MASK,
                      nullptr, error, 0, text + n, kWordsRoom - 4, nullptr);
  while (n > start && (text[n - 1] == L' ' || text[n - 1] == L'\r' ||
                       text[n - 1] == L'\n')) {
    --n;
  }
  if (n == start) {  // no words for the code: its number
    wchar_t digits[10];
    DWORD count = 0;
    for (DWORD rest = error; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<wchar_t>(L'0' + rest % 10);
    }
    while (count > 0) text[n++] = digits[--count];
  }
  text[n++] = L'\r';
  text[n++] = L'\n';
  WriteError(text, n);
}

}  // namespace platform
