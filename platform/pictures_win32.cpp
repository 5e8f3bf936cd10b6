#include "platform/command_interpreter_win32.h"
#include "platform/pictures.h"

namespace platform {

bool OpenPicture(std::string_view, const char* command_line) {
  return HandToCommandInterpreter(command_line);
}

}  // namespace platform
