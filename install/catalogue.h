// The design variants of the Tarven R76 and the command lines that install
// and show them. Paths are relative to the add-on folder, which lies beside
// the game's "Autos" folder.
#pragma once

struct Design {
  int code;
  const char* label;
  const char* copy_model;
  const char* copy_licence;
  const char* call_front;
  const char* call_rear;
};

// Returns the catalogue entry for a design code, or nullptr.
const Design* FindDesign(int code);
