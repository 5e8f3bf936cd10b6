// POSIX: there is no Windows command interpreter, so this file carries out
// the dialogue's three command forms itself. Nothing here goes through a
// shell; anything but those forms is refused.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/command.h"
#include "platform/copy.h"
#include "platform/platform.h"

extern char** environ;

namespace {

#ifdef __APPLE__
constexpr char kViewer[] = "open";
#else
constexpr char kViewer[] = "xdg-open";
#endif

std::string NativePath(std::string_view written) {
  std::string path(written);
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  return path;
}

// ---- PAUSE -----------------------------------------------------------------

struct termios saved_terminal;

void RestoreTerminalAndDie(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Waits for one key press without echo and without Enter. Keys that send
// several bytes (arrows, function keys) arrive together and are taken whole.
void WaitForKeyOnTerminal() {
  struct termios raw = saved_terminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  // Ctrl-C and friends must not leave the terminal without echo.
  constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  struct sigaction restore = {};
  restore.sa_handler = RestoreTerminalAndDie;
  sigemptyset(&restore.sa_mask);
  struct sigaction previous[4];
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &restore, &previous[i]);

  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    char key[32];
    while (read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  }
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

bool WaitForKey() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_terminal) == 0) {
    WaitForKeyOnTerminal();
  } else {
    // Not a terminal: the key press is the next character of the input the
    // dialogue reads. At the end of the input there is nothing to wait for.
    std::getchar();
  }
  return true;
}

// ---- CALL ------------------------------------------------------------------

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

// Opens the picture in the desktop's program for it and waits for that
// program to return. The viewer gets no access to the dialogue's input.
bool OpenPicture(const std::string& picture) {
  const std::string viewer = FindOnPath(kViewer);
  if (viewer.empty()) {
    std::fprintf(stderr, "Cannot open \"%s\": %s was not found.\n",
                 picture.c_str(), kViewer);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  std::string arg0 = kViewer;
  std::string arg1 = picture;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t child = 0;
  const int error =
      posix_spawn(&child, viewer.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "Cannot open \"%s\": %s\n", picture.c_str(),
                 std::strerror(error));
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace platform {

void PrepareConsole() {}

void SleepMs(unsigned milliseconds) {
  struct timespec left = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

bool RunCommand(const char* command_line) {
  const Command command = ParseCommand(command_line);
  switch (command.kind) {
    case Command::Kind::kPause:
      return WaitForKey();
    case Command::Kind::kCopy:
      return CopyReplacing(NativePath(command.path),
                           NativePath(command.destination));
    case Command::Kind::kCall:
      return OpenPicture(NativePath(command.path));
    case Command::Kind::kOther:
      break;
  }
  std::fprintf(stderr, "The syntax of the command is incorrect.\n");
  return false;
}

}  // namespace platform
