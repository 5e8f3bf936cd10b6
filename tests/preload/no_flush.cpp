// Loaded with LD_PRELOAD by the benchmark, to show what the install costs
// without its flushes: fsync and fdatasync return at once, as on a machine
// whose disk acknowledges writes before they are stored.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
