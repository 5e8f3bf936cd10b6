// Whether the dialogue's pauses take their time. This one file is compiled
// once per program: the product waits, the test build does not.
#include "dialogue/pauses.h"

// The build defines DESIGN_SWITCHER_PAUSES as true or false.
const bool kPausesEnabled = DESIGN_SWITCHER_PAUSES;
