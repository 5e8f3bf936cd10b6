#include "dialogue/console.h"
#include "dialogue/menu.h"

void Lang() {
  Show("\nPlease select the language / Waehlen Sie die Sprache, bitte!\n");
  Show("1: English / Englisch\n");
  Show("2: German / Deutsch\n");
  Read("INPUT: ");
  if (c == '1') {
    lang = kEnglish;
  } else if (c == '2') {
    lang = kGerman;
  } else {
    lang = kEnglish;
    Show("ERROR! USING ENGLISH LANUAGE AS DEFAULT! PRESS SPACE.");
    Run("PAUSE > NUL");
  }
  Menu(lang);
}
