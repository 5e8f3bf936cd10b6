#include "interpreter/side_names.h"

#include "platform/text.h"

namespace interpreter {

using platform::PathChar;

namespace {

// ".~ID.N.EXTENSION", at most kTailRoom characters with its end.
constexpr std::size_t kTailRoom = 32;

void SideTail(unsigned long id, int attempt, const char* extension, char* tail) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id != 0 && count < 10);
  std::size_t at = 0;
  tail[at++] = '.';
  tail[at++] = '~';
  while (count > 0) tail[at++] = digits[--count];
  tail[at++] = '.';
  tail[at++] = static_cast<char>('0' + attempt);
  tail[at++] = '.';
  tail[at] = '\0';
  platform::Append(tail, kTailRoom, at, extension);
}

}  // namespace

bool SideName(const PathChar* file, unsigned long id, int attempt,
              const char* extension, PathChar* name) {
  char tail[kTailRoom];
  SideTail(id, attempt, extension, tail);
  std::size_t at = 0;
  return platform::Append(name, platform::kPathRoom, at, file) &&
         platform::Append(name, platform::kPathRoom, at, tail);
}

bool ReadSideName(const PathChar* name, const PathChar* base, unsigned long& id) {
  std::size_t at = 0;
  for (; base[at] != 0; ++at) {
    if (platform::AsciiLower(name[at]) != platform::AsciiLower(base[at])) return false;
  }
  const PathChar* tail = name + at;
  if (tail[0] != '.' || tail[1] != '~') return false;
  // Up to ten decimal digits: any 32-bit process id.
  unsigned long long value = 0;
  int digits = 0;
  const PathChar* c = tail + 2;
  for (; *c >= '0' && *c <= '9' && digits <= 10; ++c, ++digits) {
    value = value * 10 + static_cast<unsigned>(*c - '0');
  }
  if (digits == 0 || digits > 10 || value > 0xffffffffULL) return false;
  if (c[0] != '.' || c[1] < '0' || c[1] > '9' || c[2] != '.') return false;
  const PathChar* extension = c + 3;
  const bool tmp = extension[0] == 't' && extension[1] == 'm' && extension[2] == 'p';
  const bool old = extension[0] == 'o' && extension[1] == 'l' && extension[2] == 'd';
  if (!(tmp || old) || extension[3] != 0) return false;
  id = static_cast<unsigned long>(value);
  return true;
}

}  // namespace interpreter
