#include <windows.h>

#include "platform/errors.h"
#include "platform/text.h"

namespace platform {
namespace {

// Writes the text to standard error: to a console as it is, elsewhere in the
// console's code page, as the command interpreter writes.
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

constexpr DWORD kLineRoom = 4096;

// `text` (UTF-8) at the start of `line`, cut short to leave `keep`
// characters free. UTF-8 has no fewer bytes than UTF-16 units.
DWORD Widen(std::string_view text, wchar_t* line, DWORD keep) {
  const std::size_t room = kLineRoom - keep;
  const std::size_t bytes = text.size() < room ? text.size() : room;
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(bytes),
                                    line, static_cast<int>(room));
  return n > 0 ? static_cast<DWORD>(n) : 0;
}

}  // namespace

void Report(std::string_view shown, Error error, const PathChar*) {
  wchar_t text[kLineRoom];
  constexpr DWORD kWordsRoom = 512;
  // The file as the command line names it; a name too long for the line is
  // cut short, the words never.
  DWORD n = Widen(shown, text, kWordsRoom + 2);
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
    std::size_t at = n;
    AppendDecimal(text, kLineRoom - 2, at, error);
    n = static_cast<DWORD>(at);
  }
  text[n++] = L'\r';
  text[n++] = L'\n';
  WriteError(text, n);
}

// Windows finds the side file by the command line's own spelling, so the
// player is shown that, with the side name's tail (ASCII) after it.
void ReportKeptAside(std::string_view shown, const PathChar* destination,
                     const PathChar* aside) {
  static constexpr wchar_t kKeptHere[] = L": the old file is kept here.\r\n";
  constexpr DWORD kTailRoom = 32;  // ".~ID.N.old", ID at most ten digits
  wchar_t text[kLineRoom];
  DWORD n = Widen(shown, text, kTailRoom + sizeof kKeptHere / sizeof kKeptHere[0]);
  const wchar_t* tail = aside + lstrlenW(destination);
  for (DWORD i = 0; i < kTailRoom && tail[i] != 0; ++i) text[n++] = tail[i];
  for (const wchar_t* words = kKeptHere; *words != 0; ++words) text[n++] = *words;
  WriteError(text, n);
}

void ReportLine(std::string_view line) {
  wchar_t text[kLineRoom];
  DWORD n = Widen(line, text, 2);
  text[n++] = L'\r';
  text[n++] = L'\n';
  WriteError(text, n);
}

}  // namespace platform
