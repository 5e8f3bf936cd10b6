// Every behaviour test program's entry: GoogleTest's own options, then the
// program under test (support/target.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/target.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  testing::InitGoogleTest(&argc, argv);
  if (!TakeTarget(argc, argv)) {
    std::fprintf(stderr, "usage: %s --program=PATH [--wine=PATH]\n", argv[0]);
    return 2;
  }
  return RunTests(args);
}
