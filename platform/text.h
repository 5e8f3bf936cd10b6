// Small helpers for names and paths held in fixed arrays, for either kind of
// character. They allocate nothing and are async-signal-safe.
#pragma once

#include <cstddef>

namespace platform {

template <typename Char>
constexpr Char AsciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
std::size_t Length(const Char* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Appends `text` at `at` in `buffer` of `room` characters and ends it there;
// false, with `buffer` ended at the old `at`, when it does not fit.
template <typename Char, typename From>
bool Append(Char* buffer, std::size_t room, std::size_t& at, const From* text) {
  const std::size_t start = at;
  for (; *text != 0; ++text) {
    if (at + 1 >= room) {
      at = start;
      buffer[at] = 0;
      return false;
    }
    buffer[at++] = static_cast<Char>(*text);
  }
  buffer[at] = 0;
  return true;
}

// Where the folder part of `path` ends: the position of its last
// `separator`, or kNoFolder when it names a file of the working folder.
inline constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);
template <typename Char>
std::size_t FolderEnd(const Char* path, Char separator) {
  std::size_t end = kNoFolder;
  for (std::size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == separator) end = i;
  }
  return end;
}

}  // namespace platform
