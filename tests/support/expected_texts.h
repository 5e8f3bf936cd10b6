// What the program shows, screen by screen, as the tests expect it: the
// exact bytes, written out independently of the program's own tables (the
// designs' lines and labels in the tests' table, variants.h).
#pragma once

#include <string>
#include <vector>

#include "support/game_folder.h"

// From the start to the answered language question.
extern const std::string kStart;
extern const std::string kFallback;

// One language's screens; each screen that asks ends with its prompt and
// the line end shown after the answer.
struct Screens {
  std::string loading;
  std::string vehicles;
  std::string no_variants;
  std::string vehicle_error;
  std::string designs;
  std::string design_aborted;
  std::string design_error;
  std::string quit;
  std::string quit_declined;
  std::string header;
  std::string success;
  std::string failure;
  std::string preview;
  std::string farewell;
};

extern const Screens kEn;
extern const Screens kDe;

enum class Copy { kBoth, kFailed };

// What an installation's commands wrote to standard error, each part where
// a console shows it.
struct Said {
  std::string model_copy;
  std::string licence_copy;
  std::string pictures;
};

// One line of a failed install's error output: the file it names, and the
// system's words natively and under Wine.
struct Failure {
  std::string shown;
  std::string native_words;
  std::string wine_words;
};
// The lines, each ended as the program under test ends it.
std::string ErrorLines(const std::vector<Failure>& failures);

// The design's label, shown while it is installed.
const char* Label(Variant v);

// From the header to the answered preview question (and the pictures).
std::string Install(const Screens& s, Variant v, Copy copy = Copy::kBoth,
                    const Said& said = {});

// The usual road in English: vehicle 4, the variant, no pictures. Its input,
// and the whole of what it shows.
std::string EnglishRoadInput(Variant v);
std::string EnglishRoad(Variant v, Copy copy = Copy::kBoth);
