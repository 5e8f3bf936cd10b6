// The language fallback's key press on a real terminal. The program runs on
// a pseudo-terminal; the test types like a user, reads the screen, and reads
// the terminal's modes from the master side (on Linux that gives the modes of
// the program's side) while the program waits for the key and after it ends.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/screens.h"
#include "support/target.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each step takes milliseconds; the limit only keeps a fault from hanging
// the test.
constexpr std::chrono::seconds kStepLimit{10};

// The terminal shows every line end, written or echoed, as CR LF.
std::string OnTerminal(const std::string& text) {
  std::string shown;
  for (char ch : text) {
    if (ch == '\n') shown += '\r';
    shown += ch;
  }
  return shown;
}

// A screen that asks ends with the program's line end after the answer; on a
// terminal the typed answer and its Enter are echoed just before it.
std::string Answered(const std::string& screen, const std::string& echo) {
  return screen.substr(0, screen.size() - 1) + echo + "\n";
}

// All of the modes, so that one comparison shows every difference.
std::string Describe(const termios& modes) {
  std::ostringstream text;
  text << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag
       << " cflag " << modes.c_cflag << " lflag " << modes.c_lflag << " cc";
  for (cc_t ch : modes.c_cc) text << ' ' << static_cast<int>(ch);
  return text.str();
}

std::string Ending(int wait_status) {
  if (WIFEXITED(wait_status)) {
    return "exit " + std::to_string(WEXITSTATUS(wait_status));
  }
  if (WIFSIGNALED(wait_status)) {
    return "signal " + std::to_string(WTERMSIG(wait_status));
  }
  return "?";
}

// The program on a pseudo-terminal of its own, started in the game's add-on
// folder. A program still running at the end is killed.
class Terminal {
 public:
  explicit Terminal(const GameFolder& game) {
    const std::string program = TestTarget().program;
    const std::string folder = game.addon().string();
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Line mode ignores VMIN and VTIME; values unlike the key wait's show
    // whether the program puts back the ones it found. The program changes
    // no mode before it has read an answer, so this happens before it can.
    termios modes{};
    if (child_ > 0 && tcgetattr(master_, &modes) == 0) {
      modes.c_cc[VMIN] = 5;
      modes.c_cc[VTIME] = 7;
      tcsetattr(master_, TCSANOW, &modes);
    }
  }

  ~Terminal() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return child_ > 0; }
  const std::string& screen() const { return screen_; }

  bool Modes(termios& modes) const { return tcgetattr(master_, &modes) == 0; }

  // Sends the bytes in one write, as a key sends its bytes.
  bool Type(const std::string& bytes) {
    return write(master_, bytes.data(), bytes.size()) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Reads the screen until `done` holds; false when the step's time is up.
  bool WaitUntil(const std::function<bool()>& done) {
    const Clock::time_point limit = Clock::now() + kStepLimit;
    while (!done()) {
      if (Clock::now() > limit) return false;
      ReadScreen(10);
    }
    return true;
  }

  // Waits for `text` to appear after what earlier waits have found.
  bool WaitForText(const std::string& text) {
    return WaitUntil([&] {
      const std::size_t at = screen_.find(text, found_up_to_);
      if (at == std::string::npos) return false;
      found_up_to_ = at + text.size();
      return true;
    });
  }

  // Reads the screen to its end and collects the program's wait status.
  bool WaitForEnd(int& wait_status) {
    return WaitUntil([&] {
      if (!screen_closed_) return false;
      const pid_t ended = waitpid(child_, &wait_status, WNOHANG);
      if (ended != child_) return false;
      child_ = -1;
      return true;
    });
  }

 private:
  // Takes what the program has shown, waiting at most `milliseconds`.
  void ReadScreen(int milliseconds) {
    if (screen_closed_) {
      poll(nullptr, 0, milliseconds);
      return;
    }
    pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      screen_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // EIO: the program's side of the terminal is closed.
      screen_closed_ = true;
    }
  }

  int master_ = -1;
  pid_t child_ = -1;
  std::string screen_;
  std::size_t found_up_to_ = 0;
  bool screen_closed_ = false;
};

struct Step {
  std::string wait_for;
  std::string type;
};

struct KeyCase {
  std::string name;
  std::string key;          // sent in one write while the program waits
  std::vector<Step> steps;  // what is typed afterwards, prompt by prompt
  std::string after;        // shown after the notice, echo included
  std::string ending;
};

std::vector<KeyCase> Cases() {
  const std::vector<Step> quit = {{"Choice: ", "q\r"}, {"exit[Y/N]? ", "y\r"}};
  const std::string quitted = kEn.loading + Answered(kEn.vehicles, "q\n") +
                              Answered(kEn.quit, "y\n") + kEn.farewell;
  return {
      {"Space", " ", quit, quitted, "exit 0"},
      // ESC [ A: taken whole, no '[' or 'A' is left for the vehicle menu.
      {"ArrowKey", "\x1b[A", quit, quitted, "exit 0"},
      // Ctrl-D at the start of a line is the end of input in line mode; it
      // is not echoed.
      {"SpaceThenEndOfInput", " ", {{"Choice: ", "\x04"}},
       kEn.loading + kEn.vehicles, "exit 1"},
      {"CtrlC", "\x03", {}, "", "signal " + std::to_string(SIGINT)},
  };
}

class KeyPress : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyPress, WaitsForOneKeyAndRestoresTheTerminal) {
  const KeyCase& param = GetParam();
  GameFolder game;
  Terminal terminal(game);
  ASSERT_TRUE(terminal.started());
  termios before{};
  ASSERT_TRUE(terminal.Modes(before));
  ASSERT_EQ(before.c_lflag & (ECHO | ICANON | ISIG), ECHO | ICANON | ISIG);

  ASSERT_TRUE(terminal.WaitForText("INPUT: "))
      << testing::PrintToString(terminal.screen());
  ASSERT_TRUE(terminal.Type("x\r"));
  ASSERT_TRUE(terminal.WaitForText(kFallback))
      << testing::PrintToString(terminal.screen());

  // The wait: no line mode, no echo, and a read that returns with the
  // first key's bytes.
  termios waiting{};
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return terminal.Modes(waiting) && (waiting.c_lflag & (ECHO | ICANON)) == 0;
  })) << "modes while waiting: " << Describe(waiting);
  EXPECT_EQ(waiting.c_cc[VMIN], 1);
  EXPECT_EQ(waiting.c_cc[VTIME], 0);

  ASSERT_TRUE(terminal.Type(param.key));
  for (const Step& step : param.steps) {
    ASSERT_TRUE(terminal.WaitForText(step.wait_for))
        << testing::PrintToString(terminal.screen());
    ASSERT_TRUE(terminal.Type(step.type));
  }
  int wait_status = 0;
  ASSERT_TRUE(terminal.WaitForEnd(wait_status))
      << testing::PrintToString(terminal.screen());

  // Nothing is echoed between the notice and what follows the key.
  EXPECT_EQ(terminal.screen(),
            OnTerminal(Answered(kStart, "x\n") + kFallback + param.after));
  EXPECT_EQ(Ending(wait_status), param.ending);

  termios after{};
  ASSERT_TRUE(terminal.Modes(after));
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), ECHO | ICANON);
  EXPECT_EQ(Describe(after), Describe(before));
}

INSTANTIATE_TEST_SUITE_P(
    LanguageFallback, KeyPress, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<KeyCase>& run) { return run.param.name; });

}  // namespace
