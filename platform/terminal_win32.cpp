#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/command_interpreter_win32.h"
#include "platform/terminal.h"

namespace platform {

void PrepareWrites() {
  // In text mode the runtime would turn every line end into CR LF.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  // Unbuffered, the runtime hands a console each byte of a text separately;
  // with a buffer (flushed after every text) each text leaves in one write.
  std::setvbuf(stdout, nullptr, _IOFBF, 4096);
}

void SleepMs(unsigned milliseconds) { Sleep(milliseconds); }

bool WaitForKey(const char* command_line) { return HandToCommandInterpreter(command_line); }

}  // namespace platform
