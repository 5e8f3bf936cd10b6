// Windows: the COPY command line carried out by the program itself instead
// of the command interpreter, whose COPY writes into the destination file in
// place (through any link, and cut short by a full disk or Ctrl+C).
// Wide-character calls throughout, so that no folder name goes through the
// ANSI code page, and "\\?\" paths, which MAX_PATH does not limit.
#include <windows.h>

#include "platform/copy.h"

namespace {

// The longest path the wide-character calls take, with its terminator.
constexpr DWORD kPathRoom = 32768;

// One copy runs at a time: its paths and its buffer, taken from the system
// on the first copy (as zero-filled data they would swell the program file).
struct Work {
  wchar_t source[kPathRoom];
  wchar_t destination[kPathRoom];
  wchar_t temporary[kPathRoom];  // also read by the console handler
  wchar_t scratch[kPathRoom];
  // Large enough that the calls (each a trip through Wine's emulation)
  // are few, small enough to stay in the processor's cache: 4 MiB copied at
  // a third of this speed.
  char buffer[256 << 10];
};
Work* work = nullptr;

// Guards work->temporary and whether that file exists, between the copy and
// the console handler.
CRITICAL_SECTION temporary_guard;
bool temporary_exists = false;

// Ctrl+C, Ctrl+Break or the console window closing: the process is about to
// end, so the half-written file goes. The guard stays taken, so that the copy
// cannot move the file away meanwhile; the default handler then ends the
// process. The copy keeps the file open with FILE_SHARE_DELETE, so the
// deletion takes effect at the latest when the process's handles close.
BOOL WINAPI OnConsoleEnd(DWORD) {
  EnterCriticalSection(&temporary_guard);
  if (temporary_exists) DeleteFileW(work->temporary);
  temporary_exists = false;
  return FALSE;
}

// Says why the copy failed in the system's own words and language, as the
// command interpreter does; returns false.
bool Fail(DWORD error) {
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_MAX_WIDTH_MASK,
                           nullptr, error, 0, text, 500, nullptr);
  while (n > 0 && (text[n - 1] == L' ' || text[n - 1] == L'\r' ||
                   text[n - 1] == L'\n')) {
    --n;
  }
  if (n == 0) {  // no text for the code: its number
    wchar_t digits[10];
    DWORD count = 0;
    for (DWORD rest = error; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<wchar_t>(L'0' + rest % 10);
    }
    while (count > 0) text[n++] = digits[--count];
  }
  text[n++] = L'\r';
  text[n++] = L'\n';

  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, text, n, &written, nullptr);
  } else {
    // Redirected: in the console's code page, as the interpreter writes.
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0) code_page = CP_OEMCP;
    char bytes[sizeof text];
    const int size =
        WideCharToMultiByte(code_page, 0, text, static_cast<int>(n), bytes,
                            sizeof bytes, nullptr, nullptr);
    if (size > 0) {
      WriteFile(err, bytes, static_cast<DWORD>(size), &written, nullptr);
    }
  }
  return false;
}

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

// The command line's path (UTF-8, relative to the working folder) made full
// and given the "\\?\" prefix; returns 0 or the error code.
DWORD FullPath(const char* written, int length, wchar_t* path) {
  if (length <= 0 || length >= static_cast<int>(kPathRoom)) {
    return ERROR_INVALID_NAME;
  }
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, written,
                                    length, path, kPathRoom - 1);
  if (n == 0) return GetLastError();
  path[n] = L'\0';
  wchar_t* const full = work->scratch;
  const DWORD full_length = GetFullPathNameW(path, kPathRoom, full, nullptr);
  if (full_length == 0) return GetLastError();
  if (full_length >= kPathRoom) return ERROR_FILENAME_EXCED_RANGE;

  const wchar_t* rest = full;
  wchar_t* at = path;
  if (full[0] == L'\\' && full[1] == L'\\') {
    if (full[2] != L'?' && full[2] != L'.') {  // \\server\share\...
      at = Append(path, at, L"\\\\?\\UNC");
      rest = full + 1;
    }
  } else {
    at = Append(path, at, L"\\\\?\\");
  }
  if (at == nullptr || Append(path, at, rest) == nullptr) {
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

// Creates a new, empty file beside the destination under a name no other
// file has, and records it for the console handler.
HANDLE CreateTemporary() {
  wchar_t suffix[] = L".~00000000.0.tmp";
  DWORD id = GetCurrentProcessId();
  for (int digit = 9; digit >= 2; --digit, id >>= 4) {
    suffix[digit] = L"0123456789abcdef"[id & 15];
  }
  wchar_t* base = work->temporary;
  while (*base != L'\0') ++base;
  HANDLE file = INVALID_HANDLE_VALUE;
  EnterCriticalSection(&temporary_guard);
  for (wchar_t attempt = L'0'; attempt <= L'9'; ++attempt) {
    suffix[11] = attempt;
    if (Append(work->temporary, base, suffix) == nullptr) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      break;
    }
    file = CreateFileW(work->temporary, GENERIC_WRITE, FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      temporary_exists = true;
      break;
    }
    // Left by an earlier process of the same id: try the next name.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  const DWORD error = GetLastError();
  LeaveCriticalSection(&temporary_guard);
  SetLastError(error);
  return file;
}

// Moves the finished copy over the destination, or deletes it when
// `error` says the copy failed; returns 0 or the error code.
DWORD Finish(DWORD error) {
  EnterCriticalSection(&temporary_guard);
  if (error == 0 && !MoveFileExW(work->temporary, work->destination,
                                 MOVEFILE_REPLACE_EXISTING |
                                     MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) DeleteFileW(work->temporary);
  temporary_exists = false;
  LeaveCriticalSection(&temporary_guard);
  return error;
}

DWORD CopyContents(HANDLE in, HANDLE out) {
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, work->buffer, sizeof work->buffer, &got, nullptr)) {
      return GetLastError();
    }
    if (got == 0) return 0;
    // Wine reports a write cut short by a full disk as a success with fewer
    // bytes; the next write says why.
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!WriteFile(out, work->buffer + done, got - done, &put, nullptr)) {
        return GetLastError();
      }
      if (put == 0) return ERROR_WRITE_FAULT;
      done += put;
    }
  }
}

// What refuses the destination before anything is written: a folder in its
// place, and the read-only attribute, which Windows would enforce on the
// move but Wine does not.
DWORD CheckDestination() {
  const DWORD attributes = GetFileAttributesW(work->destination);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

}  // namespace

namespace platform {

bool CopyReplacing(std::string_view source, std::string_view destination) {
  if (work == nullptr) {
    void* memory = VirtualAlloc(nullptr, sizeof(Work), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (memory == nullptr) return Fail(GetLastError());
    work = static_cast<Work*>(memory);
    InitializeCriticalSection(&temporary_guard);
    SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  }

  DWORD error =
      FullPath(source.data(), static_cast<int>(source.size()), work->source);
  if (error == 0) {
    error = FullPath(destination.data(), static_cast<int>(destination.size()),
                     work->destination);
  }
  if (error != 0) return Fail(error);

  const HANDLE in =
      CreateFileW(work->source, GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(in, &info)) {
    error = GetLastError();
  } else if (GetFileType(in) != FILE_TYPE_DISK ||
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_ACCESS_DENIED;  // a device or folder: nothing to copy
  } else {
    error = CheckDestination();
  }
  if (error != 0) {
    CloseHandle(in);
    return Fail(error);
  }

  for (DWORD i = 0;; ++i) {
    work->temporary[i] = work->destination[i];
    if (work->temporary[i] == L'\0') break;
  }
  const HANDLE out = CreateTemporary();
  if (out == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    CloseHandle(in);
    return Fail(error);
  }
  error = CopyContents(in, out);
  // Closed before the move: the source may be another link to the file the
  // destination names, and an open file cannot be replaced.
  CloseHandle(in);
  if (!CloseHandle(out) && error == 0) error = GetLastError();
  error = Finish(error);
  return error == 0 || Fail(error);
}

}  // namespace platform
