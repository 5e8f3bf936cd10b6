#pragma once

// Installs the Tarven R76's design whose code is `design` (a row's code in
// kDesigns, install/catalogue.h): copies its model and licence texture over
// the vehicle's files, reports, offers the pictures and ends the program
// through End. A code no row has ends it at once with status 1.
[[noreturn]] void DS(int design, int language);
