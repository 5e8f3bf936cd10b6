#pragma once

// False in the build of the program that the tests run quickly.
extern const bool kPausesEnabled;
