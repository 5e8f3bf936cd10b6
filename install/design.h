#pragma once

// Installs design variant `design` (41 or 42) of the Tarven R76: copies its
// model and licence texture over the vehicle's files, reports, offers the
// pictures and ends the program through End.
[[noreturn]] void DS(int design, int language);
