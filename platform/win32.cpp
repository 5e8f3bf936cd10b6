// Windows: the console and the command interpreter do the work themselves.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

void PrepareConsole() {
  // In text mode the runtime would turn every line end into CR LF.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void SleepMs(unsigned milliseconds) { Sleep(milliseconds); }

bool RunCommand(const char* command_line) {
  return std::system(command_line) == 0;
}

}  // namespace platform
