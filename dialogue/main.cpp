#include "dialogue/console.h"
#include "dialogue/menu.h"

int main() {
  OpenConsole();
  Show("Loading Language Menu...");
  Pause(2000);
  Lang();
}
