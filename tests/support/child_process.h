// Runs the program under test as a child process, the way a player's console
// would: typed input on standard input, output collected as it arrives.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct OutputChunk {
  double seconds;  // since the child was started
  std::string bytes;
};

struct ChildResult {
  std::string out;
  std::string err;
  // Both streams in the order they arrived, as a console shows them. Read
  // from two pipes, bytes written within moments of each other may arrive
  // in either order; with `one_stream` the order is exact.
  std::string merged;
  std::vector<OutputChunk> out_chunks;
  double exit_seconds = 0;  // when the program ended
  int exit_status = -1;     // exit code, or -1 if it did not exit normally
  int signal = 0;           // the signal that ended it, if one did
  int pid = -1;             // also its process group, where what it starts runs
  bool timed_out = false;
  std::size_t answered = 0;  // how many of `answers` were typed
};

// One answer typed once its prompt has been shown.
struct Answer {
  std::string prompt;
  std::string keys;
};

struct ChildLaunch {
  std::vector<std::string> argv;
  std::string working_dir;
  std::string input;                 // fed from a file, then end of input
  // Instead of `input`: typed over a pipe, each answer only after its prompt
  // has appeared on standard output since the answer before; then end of
  // input. A prompt that never shows runs into the time limit.
  std::vector<Answer> answers;
  std::vector<std::string> env_set;  // "NAME=value" on top of ours
  // Both streams go to one pipe, as on a console: only `merged` is filled,
  // in the exact order of writing.
  bool one_stream = false;
  double timeout_seconds = 60;
  // When set, a write past this many bytes raises SIGXFSZ in the child, and
  // fails (EFBIG, as on a full disk) if that is ignored; 0: no limit.
  long long file_size_limit = 0;
  // When set, standard output's reading end is closed once this many bytes
  // have come (0: before any), as `head -c` does; what came later is lost.
  long long close_out_after = -1;
  // Called again and again while the program runs, with its process id: a
  // test may act on the running program (send it a signal, say).
  std::function<void(int pid)> while_running = nullptr;
};

ChildResult RunChild(const ChildLaunch& launch);

// Whether a run ended with the dynamic loader's own failure as the process
// ended: status 127 and the loader's complaint about its list of objects
// (dl-fini.c) on standard error. The `wine` process's loader does so now
// and then once the program has done all its work.
bool LoaderFailedAtExit(const ChildResult& result);
// How many of this process's runs so far ended so.
int LoaderFailuresAtExit();

// Where a text first appears in the output, in seconds; -1 if never.
double FirstSeen(const ChildResult& result, const std::string& text);
