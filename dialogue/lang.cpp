#include "dialogue/console.h"
#include "dialogue/menu.h"

namespace {

struct LanguageMenuTexts {
  const char* title;
  const char* english_line;
  const char* german_line;
  const char* prompt;
  const char* fallback;
};

// No language is chosen yet, so the menu speaks both at once: one row, where
// the other screens keep a row per language.
constexpr LanguageMenuTexts kTexts = {
    "\nPlease select the language / Waehlen Sie die Sprache, bitte!\n",
    "1: English / Englisch\n",
    "2: German / Deutsch\n",
    "INPUT: ",
    "ERROR! USING ENGLISH LANUAGE AS DEFAULT! PRESS SPACE.",
};

}  // namespace

void Lang() {
  const LanguageMenuTexts& t = kTexts;
  Show(t.title);
  Show(t.english_line);
  Show(t.german_line);
  Read(t.prompt);
  if (c == '1') {
    lang = kEnglish;
  } else if (c == '2') {
    lang = kGerman;
  } else {
    lang = kEnglish;
    Show(t.fallback);
    Run("PAUSE > NUL");
  }
  Menu(lang);
}
