// Whether the dialogue's pauses take their time. This one file is compiled
// once per program: the product waits, the test build does not.
#include "dialogue/pauses.h"

#ifdef DESIGN_SWITCHER_NO_PAUSES
const bool kPausesEnabled = false;
#else
const bool kPausesEnabled = true;
#endif
