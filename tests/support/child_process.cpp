#include "support/child_process.h"

#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> Environment(const std::vector<std::string>& set) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : set) {
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  std::vector<std::string> result;
  for (const auto& pair : vars) result.push_back(pair.second);
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildResult RunChild(const ChildLaunch& launch) {
  char input_name[] = "/tmp/switcher-input-XXXXXX";
  const int input_fd = mkstemp(input_name);
  if (input_fd < 0) std::abort();
  {
    std::ofstream input(input_name, std::ios::binary);
    input << launch.input;
  }
  unlink(input_name);  // the open descriptor keeps it readable

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();

  std::vector<std::string> argv = launch.argv;
  std::vector<std::string> env = Environment(launch.env_set);
  std::vector<char*> argv_ptrs = Pointers(argv);
  std::vector<char*> env_ptrs = Pointers(env);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (launch.file_size_limit > 0) {
      const rlim_t limit = static_cast<rlim_t>(launch.file_size_limit);
      const rlimit size = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    if (chdir(launch.working_dir.c_str()) != 0) _exit(126);
    lseek(input_fd, 0, SEEK_SET);
    dup2(input_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(input_fd);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    execve(argv_ptrs[0], argv_ptrs.data(), env_ptrs.data());
    _exit(127);
  }
  close(input_fd);
  close(out_pipe[1]);
  close(err_pipe[1]);

  ChildResult result;
  result.pid = child;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  auto close_out_when_full = [&] {
    if (launch.close_out_after < 0 || fds[0].fd < 0 ||
        static_cast<long long>(result.out.size()) < launch.close_out_after) {
      return;
    }
    close(fds[0].fd);
    fds[0].fd = -1;
  };
  close_out_when_full();
  // Takes what has arrived on one stream; false once it is closed.
  auto take = [&](int i) {
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n <= 0) {
      close(fds[i].fd);
      fds[i].fd = -1;
      return false;
    }
    const std::string bytes(buffer, static_cast<size_t>(n));
    (i == 0 ? result.out : result.err) += bytes;
    result.merged += bytes;
    if (i == 0) {
      result.out_chunks.push_back({Since(start), bytes});
      close_out_when_full();
    }
    return true;
  };
  // Reads until the program has ended and its output is drained. Programs it
  // started may live on and hold the streams open: they are not waited for.
  int status = 0;
  bool ended = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const double left = launch.timeout_seconds - Since(start);
    if (left <= 0) {
      result.timed_out = true;
      kill(-child, SIGKILL);
      break;
    }
    if (!ended && waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      result.exit_seconds = Since(start);
    }
    if (!ended && launch.while_running) launch.while_running(child);
    const int wait_ms = ended ? 0 : std::min(50, static_cast<int>(left * 1000) + 1);
    if (poll(fds, 2, wait_ms) <= 0) {
      if (ended) break;  // drained
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0) take(i);
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (!ended) {
    waitpid(child, &status, 0);
    result.exit_seconds = Since(start);
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

double FirstSeen(const ChildResult& result, const std::string& text) {
  std::string seen;
  for (const OutputChunk& chunk : result.out_chunks) {
    seen += chunk.bytes;
    if (seen.find(text) != std::string::npos) return chunk.seconds;
  }
  return -1;
}
