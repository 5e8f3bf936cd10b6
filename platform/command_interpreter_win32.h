// The Windows command interpreter, which carries out the dialogue's PAUSE and
// CALL lines itself: a key wait in the player's console, a picture opened in
// the program Windows associates with it.
#pragma once

#include <cstdlib>

namespace platform {

// Hands the interpreter nothing but this exact line; whether it succeeded.
inline bool HandToCommandInterpreter(const char* command_line) {
  return std::system(command_line) == 0;
}

}  // namespace platform
