// Windows: the program copies the design's files itself (install.cpp);
// the key wait and the pictures are the command interpreter's, which gets
// nothing but the dialogue's exact PAUSE and CALL lines.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/command.h"
#include "platform/copy.h"
#include "platform/platform.h"
#include "platform/win32_support.h"

namespace platform {

void PrepareConsole() {
  // In text mode the runtime would turn every line end into CR LF.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  // Unbuffered, the runtime hands a console each byte of a text separately;
  // with a buffer (flushed after every text) each text leaves in one write.
  std::setvbuf(stdout, nullptr, _IOFBF, 4096);
}

void SleepMs(unsigned milliseconds) { Sleep(milliseconds); }

bool RunCommand(const char* command_line) {
  const Command command = ParseCommand(command_line);
  switch (command.kind) {
    case Command::Kind::kCopy:
      return CopyReplacing(command.path, command.destination);
    case Command::Kind::kPause:
    case Command::Kind::kCall:
      // PAUSE waits for a key in the player's console, CALL opens the
      // picture in the program Windows associates with it: the
      // interpreter's work, and only these exact lines are handed to it.
      return std::system(command_line) == 0;
    case Command::Kind::kOther:
      break;
  }
  constexpr wchar_t kRefused[] = L"The syntax of the command is incorrect.\r\n";
  WriteError(kRefused, sizeof kRefused / sizeof kRefused[0] - 1);
  return false;
}

}  // namespace platform
