#include <cstdlib>

#include "platform/pictures.h"

namespace platform {

// The command interpreter opens the picture in the program Windows
// associates with it; it is handed nothing but this exact line.
bool OpenPicture(std::string_view, const char* command_line) {
  return std::system(command_line) == 0;
}

}  // namespace platform
