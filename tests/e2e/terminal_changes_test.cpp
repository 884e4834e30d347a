// The terminal changing under a run: the window resized (in libvterm and in
// tmux) and the run stopped and continued as a shell's job. The screen model
// keeps its size; after each change the terminal shows it again, from its
// top-left corner, cut to the new size and with the cursor's row in view,
// and the conversion, the exit code and the restored terminal are those of
// an undisturbed run.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "rtl/console/terminal_change.h"
#include "tests/support/addon_dir.h"
#include "tests/support/sample_config.h"
#include "tests/support/vterm_pty.h"

namespace {

using testsupport::AddonDir;
using testsupport::VtermPty;

// The shared sample and the file its conversion makes.
const std::string& kConfig = testsupport::kSampleCfg;
const std::string& kExpectedDat = testsupport::kSampleDat;

// What a terminal shows: its rows as text (UTF-8, trailing blanks removed)
// and the cursor, from 1.
struct Picture {
  std::vector<std::string> rows;
  int cursorRow = 0;
  int cursorColumn = 0;
};

// A row's first `columns` cells as text.
std::string RowCells(const VtermPty& term, int row, int columns) {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += term.CellAt(row, column).text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each run has its own add-on directory, named alike but for its last six
// characters, which are masked so two runs' pictures compare.
std::string MaskDirectoryName(std::string row) {
  const std::string stem = "korv-test.";
  for (std::size_t at = row.find(stem); at != std::string::npos; at = row.find(stem, at + 1)) {
    for (std::size_t i = at + stem.size(); i < std::min(row.size(), at + stem.size() + 6); ++i) row[i] = '#';
  }
  return row;
}

Picture Snapshot(const VtermPty& term) {
  Picture p;
  for (int row = 1; row <= term.Rows(); ++row) {
    p.rows.push_back(MaskDirectoryName(RowCells(term, row, term.Columns())));
  }
  p.cursorRow = term.CursorRow();
  p.cursorColumn = term.CursorColumn();
  return p;
}

// The first `columns` characters of a row of UTF-8 text.
std::string CutToColumns(const std::string& row, int columns) {
  std::size_t at = 0;
  for (int n = 0; n < columns && at < row.size(); ++n) {
    ++at;
    while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80) ++at;
  }
  std::string cut = row.substr(0, at);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

// The 80x25 model as a terminal of rows x columns must show it: from the
// top row, or lower so that the cursor's row is in view; cut at the right;
// nothing below the model.
Picture ExpectedView(const Picture& model, int rows, int columns) {
  const int modelRows = static_cast<int>(model.rows.size());
  const int top = std::max(1, model.cursorRow - std::min(rows, modelRows) + 1);
  Picture view;
  for (int row = 1; row <= rows; ++row) {
    const int y = top + row - 1;
    view.rows.push_back(y <= modelRows ? CutToColumns(model.rows[static_cast<std::size_t>(y - 1)], columns) : "");
  }
  view.cursorRow = model.cursorRow - top + 1;
  view.cursorColumn = std::min(model.cursorColumn, columns);
  return view;
}

std::string Show(const Picture& p) {
  std::string text;
  for (std::size_t i = 0; i < p.rows.size(); ++i) text += std::to_string(i + 1) + "|" + p.rows[i] + "\n";
  return text + "cursor " + std::to_string(p.cursorRow) + "," + std::to_string(p.cursorColumn) + "\n";
}

// Answers the prompt and the pause; the run must then end as an undisturbed one.
void FinishTheRun(VtermPty& term, const AddonDir& dir) {
  term.Send("sysop\r");
  ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  term.Send(" ");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
}

bool SameMode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VINTR] == b.c_cc[VINTR] &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP];
}

// The pictures of an undisturbed 80x25 run: at the prompt, at the pause and
// at the end.
struct Reference {
  Picture atPrompt;
  Picture atPause;
  Picture atEnd;
};

const Reference& UndisturbedRun() {
  static const Reference reference = [] {
    Reference r;
    AddonDir dir;
    dir.Write("KORVELLA.CFG", kConfig);
    VtermPty term(25, 80);
    if (!term.Start({dir.InstallProgram()}, dir.path())) return r;
    // Each picture once the write that showed its text has come whole.
    if (!term.WaitForText("here:")) return r;
    r.atPrompt = Snapshot(term);
    term.Send("sysop\r");
    if (!term.WaitForText("PAUSE")) return r;
    r.atPause = Snapshot(term);
    term.Send(" ");
    term.WaitExit();
    r.atEnd = Snapshot(term);
    return r;
  }();
  return reference;
}

// Pumps until the terminal shows `wanted`; false (and the last picture in
// `seen`) when it never does.
bool WaitForPicture(VtermPty& term, const Picture& wanted, Picture& seen,
                    int maxMs = testsupport::kGuardMs) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    term.PumpIdle(30, 200);
    seen = Snapshot(term);
    if (seen.rows == wanted.rows && seen.cursorRow == wanted.cursorRow &&
        seen.cursorColumn == wanted.cursorColumn) {
      return true;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(maxMs)) return false;
  }
}

struct ResizeCase {
  const char* name;
  int rowsAtPrompt, columnsAtPrompt;  // the size the window gets at the prompt
  int rowsAtPause, columnsAtPause;    // and at the pause, for the rest of the run
  // An entry without a scroll region (ansi) has the model painted anew
  // where it scrolls on a taller terminal.
  const char* term = "TERM=xterm-256color";
  bool scrollRegion = true;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ResizedInLibvterm : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizedInLibvterm, ShowsTheModelAfterEachResizeAndConvertsAsUsual) {
  const ResizeCase& c = GetParam();
  const Reference& reference = UndisturbedRun();
  ASSERT_FALSE(reference.atEnd.rows.empty()) << "the undisturbed run failed";
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kConfig);
  VtermPty term(25, 80);
  ASSERT_TRUE(term.Start({dir.InstallProgram()}, dir.path(), {c.term}));
  ASSERT_TRUE(term.WaitForText("here:")) << term.ScreenText();
  Picture seen;

  term.Resize(c.rowsAtPrompt, c.columnsAtPrompt);
  const Picture atPrompt = ExpectedView(reference.atPrompt, c.rowsAtPrompt, c.columnsAtPrompt);
  EXPECT_TRUE(WaitForPicture(term, atPrompt, seen)) << "wanted:\n" << Show(atPrompt) << "seen:\n" << Show(seen);

  term.Send("sysop\r");
  ASSERT_TRUE(term.WaitForText("PAUSE")) << term.ScreenText();
  const Picture atPause = ExpectedView(reference.atPause, c.rowsAtPrompt, c.columnsAtPrompt);
  EXPECT_TRUE(WaitForPicture(term, atPause, seen)) << "wanted:\n" << Show(atPause) << "seen:\n" << Show(seen);

  term.Resize(c.rowsAtPause, c.columnsAtPause);
  const Picture grown = ExpectedView(reference.atPause, c.rowsAtPause, c.columnsAtPause);
  EXPECT_TRUE(WaitForPicture(term, grown, seen)) << "wanted:\n" << Show(grown) << "seen:\n" << Show(seen);

  term.Send(" ");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.ExitCode(), 0);
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
  const Picture atEnd = ExpectedView(reference.atEnd, c.rowsAtPause, c.columnsAtPause);
  EXPECT_TRUE(WaitForPicture(term, atEnd, seen)) << "wanted:\n" << Show(atEnd) << "seen:\n" << Show(seen);
  EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode()));
  // The scroll region of a taller terminal is given back at the end; an
  // entry without one never gets one.
  const std::string& out = term.Output();
  if (c.rowsAtPause > 25 && c.scrollRegion) {
    EXPECT_NE(out.rfind("\x1b[r"), std::string::npos);
  }
  if (!c.scrollRegion) {
    static const std::regex region("\x1b\\[[0-9;]*r");
    EXPECT_FALSE(std::regex_search(out, region)) << "a scroll region was sent";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizedInLibvterm,
    testing::Values(ResizeCase{"shrunk_then_grown", 15, 60, 40, 100},
                    ResizeCase{"shrunk_for_the_rest", 30, 90, 12, 50},
                    ResizeCase{"narrower_only", 25, 40, 25, 40},
                    ResizeCase{"taller_only", 40, 80, 40, 80},
                    ResizeCase{"taller_without_a_scroll_region", 40, 80, 40, 80, "TERM=ansi", false}),
    [](const testing::TestParamInfo<ResizeCase>& row) { return std::string(row.param.name); });

// tmux, with its default settings otherwise, in a private server: the
// window shrunk at the prompt, then grown, then the run finished in it.
class TmuxServer {
 public:
  TmuxServer() {
    char dir[] = "/tmp/korv-tmux.XXXXXX";
    if (::mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n";
  }
  ~TmuxServer() {
    if (dir_.empty()) return;
    Run("kill-server");
    [[maybe_unused]] const int rc = std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  bool ok() const { return !dir_.empty(); }

  // A tmux command line on this server; its standard output.
  std::string Run(const std::string& args) const {
    const std::string command = "env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 tmux -S '" + dir_ +
                                "/socket' -f '" + dir_ + "/tmux.conf' " + args + " 2>/dev/null";
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

  Picture Capture() const {
    Picture p;
    const std::string text = Run("capture-pane -p -t korv");
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::string row = text.substr(from, nl - from);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      p.rows.push_back(MaskDirectoryName(row));
    }
    const std::string cursor = Run("display -p -t korv '#{cursor_y} #{cursor_x}'");
    int y = -1;
    int x = -1;
    if (std::sscanf(cursor.c_str(), "%d %d", &y, &x) == 2) {
      p.cursorRow = y + 1;
      p.cursorColumn = x + 1;
    }
    return p;
  }

  // tmux draws the pane in its own time: these look again until it shows
  // what is wanted, giving up only after VtermPty's guard.
  bool WaitFor(const Picture& wanted, Picture& seen) const {
    return LookUntil([&] {
      seen = Capture();
      return seen.rows == wanted.rows && seen.cursorRow == wanted.cursorRow &&
             seen.cursorColumn == wanted.cursorColumn;
    });
  }

  bool WaitForText(const std::string& text) const {
    return LookUntil([&] { return Run("capture-pane -p -t korv").find(text) != std::string::npos; });
  }

  // Each look asks tmux for the pane: a few of them a second will do.
  template <typename Shown>
  static bool LookUntil(Shown shown) {
    return testsupport::AwaitEvent(shown, 20);
  }

 private:
  std::string dir_;
};

TEST(ResizedInTmux, ShrunkAtThePromptThenGrownThenFinished) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const Reference& reference = UndisturbedRun();
  ASSERT_FALSE(reference.atEnd.rows.empty()) << "the undisturbed run failed";
  TmuxServer tmux;
  ASSERT_TRUE(tmux.ok());
  AddonDir dir;
  dir.Write("KORVELLA.CFG", kConfig);
  // The pane keeps what the run drew after it ends: the exit code goes to a
  // file and a sleep holds the pane.
  tmux.Run("new-session -d -s korv -x 80 -y 25 -c '" + dir.path() + "' \"sh -c '" +
           dir.InstallProgram() + "; echo \\$? > status; exec sleep 600'\"");
  ASSERT_TRUE(tmux.WaitForText("here:")) << tmux.Run("capture-pane -p -t korv");
  Picture seen;

  tmux.Run("resize-window -t korv -x 60 -y 15");
  const Picture shrunk = ExpectedView(reference.atPrompt, 15, 60);
  EXPECT_TRUE(tmux.WaitFor(shrunk, seen)) << "wanted:\n" << Show(shrunk) << "seen:\n" << Show(seen);

  tmux.Run("resize-window -t korv -x 100 -y 40");
  const Picture grown = ExpectedView(reference.atPrompt, 40, 100);
  EXPECT_TRUE(tmux.WaitFor(grown, seen)) << "wanted:\n" << Show(grown) << "seen:\n" << Show(seen);

  tmux.Run("send-keys -t korv sysop Enter");
  ASSERT_TRUE(tmux.WaitForText("PAUSE")) << tmux.Run("capture-pane -p -t korv");
  tmux.Run("send-keys -t korv Space");
  std::string status;
  TmuxServer::LookUntil([&] {
    status = dir.Has("status") ? dir.Read("status") : "";
    return !status.empty() && status.back() == '\n';
  });
  EXPECT_EQ(status, "0\n");
  EXPECT_EQ(dir.Read("KORVELLA.DAT"), kExpectedDat);
  // The listing scrolled in the model's 25 rows only: what tmux shows once
  // it has drawn the run's last bytes.
  const Picture atEnd = ExpectedView(reference.atEnd, 40, 100);
  TmuxServer::LookUntil([&] {
    seen = tmux.Capture();
    return seen.rows == atEnd.rows;
  });
  EXPECT_EQ(seen.rows, atEnd.rows) << "wanted:\n" << Show(atEnd) << "seen:\n" << Show(seen);
}

// A run in an 80x25 libvterm waiting at the prompt, beside what the same
// run shows when nothing disturbs it.
class StoppedAndContinued : public testing::Test {
 protected:
  void StartAtThePrompt(bool asJob = false) {
    ASSERT_FALSE(reference.atPrompt.rows.empty()) << "the undisturbed run failed";
    dir.Write("KORVELLA.CFG", kConfig);
    const std::vector<std::string> argv{dir.InstallProgram()};
    ASSERT_TRUE(asJob ? term.StartAsJob(argv, dir.path()) : term.Start(argv, dir.path()));
    ASSERT_TRUE(term.WaitForText("here:")) << term.ScreenText();
  }

  const Reference& reference = UndisturbedRun();
  AddonDir dir;
  VtermPty term{25, 80};
};

// A stop from the shell at the prompt (kill -TSTP, as its suspend key does
// for a job) gives the terminal back before the process stops; the continue
// (fg) takes raw keys again and paints the whole screen over whatever the
// shell wrote meanwhile, and the prompt is finished with Enter as before.
TEST_F(StoppedAndContinued, TerminalGivenBackWhileStoppedAndScreenRepaintedAfter) {
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt(/*asJob=*/true));
  const pid_t job = term.ForegroundGroup();
  ASSERT_GT(job, 0);
  Picture seen;
  for (int round = 1; round <= 2; ++round) {  // a second stop works as the first
    SCOPED_TRACE("stop " + std::to_string(round));
    const std::size_t before = term.Output().size();
    ASSERT_EQ(::kill(-job, SIGTSTP), 0);
    ASSERT_TRUE(term.WaitJobStopped()) << "the run did not stop";
    ASSERT_TRUE(term.Sync());  // what it wrote before it stopped
    EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode())) << "the terminal is still raw while stopped";
    EXPECT_EQ(term.Output().substr(before), "\x1b[0m\x1b[?25h");
    term.WriteAsOtherProgram("\r\n[1]+  Stopped                 ./korvconv\r\n# fg\r\n");
    // On the screen before the continue, so only the repaint brings the
    // prompt's picture back.
    ASSERT_TRUE(term.Sync());
    ASSERT_EQ(::kill(-job, SIGCONT), 0);
    EXPECT_TRUE(WaitForPicture(term, reference.atPrompt, seen))
        << "wanted:\n" << Show(reference.atPrompt) << "seen:\n" << Show(seen);
    EXPECT_EQ(term.Mode().c_lflag & (ICANON | ECHO), 0u) << "no raw keys after the continue";
  }
  FinishTheRun(term, dir);
  EXPECT_TRUE(SameMode(term.Mode(), term.InitialMode()));
}

std::size_t Repaints(const std::string& output) {
  std::size_t repaints = 0;
  for (std::size_t at = output.find("\x1b[H\x1b[2J"); at != std::string::npos;
       at = output.find("\x1b[H\x1b[2J", at + 1)) {
    ++repaints;
  }
  return repaints;
}

// The continues sent, as bursts the run can have told apart. It counts a
// burst once no continue has come for kQuietMs, or kLongestMs after the
// burst began. So two continues may fall into two bursts only where the
// second's kill returned kQuietMs or more after the first's began (on a
// loaded machine the sender itself may be held up that long), and a burst
// may count once more for every kLongestMs it lasted, give or take the
// moment the run takes a continue after it was sent.
class Continues {
 public:
  using Clock = std::chrono::steady_clock;
  void Send(VtermPty& term) {
    const Clock::time_point began = Clock::now();
    term.Signal(SIGCONT);
    const Clock::time_point ended = Clock::now();
    if (bursts_.empty() || ended - lastBegan_ >= std::chrono::milliseconds(rtl::console::kQuietMs)) {
      bursts_.push_back({began, ended});
    }
    bursts_.back().last = ended;
    lastBegan_ = began;
  }
  // The most repaints the run may make for them.
  std::size_t MostRepaints() const {
    constexpr auto kTakenLate = std::chrono::milliseconds(rtl::console::kLongestMs / 2);
    std::size_t most = 0;
    for (const Burst& b : bursts_) {
      most += 1 + static_cast<std::size_t>((b.last - b.first + kTakenLate) /
                                           std::chrono::milliseconds(rtl::console::kLongestMs));
    }
    return most;
  }
  std::size_t Bursts() const { return bursts_.size(); }

 private:
  struct Burst {
    Clock::time_point first;
    Clock::time_point last;
  };
  std::vector<Burst> bursts_;
  Clock::time_point lastBegan_;
};

// A flood of continues (a script that sends SIGCONT in a loop) is no stop
// at all: each burst of them repaints the screen once, not once per signal,
// so the run stays as quick as without them, and the screen is right after.
TEST_F(StoppedAndContinued, AFloodOfContinuesRepaintsOncePerBurst) {
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt());
  const std::size_t before = term.Output().size();
  constexpr int kBursts = 3;
  constexpr int kSignalsPerBurst = 2000;
  Continues sent;
  for (int burst = 0; burst < kBursts; ++burst) {
    const std::size_t burstBegan = term.Output().size();
    for (int i = 1; i <= kSignalsPerBurst; ++i) {
      sent.Send(term);
      // Apart enough for the run to take each one on its own, and the
      // terminal reading meanwhile.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (i % 20 == 0) term.PumpIdle(0, 1);
    }
    // The burst is over once its repaint has come; the next one after it.
    EXPECT_TRUE(term.PumpUntil([&] { return Repaints(term.Output().substr(burstBegan)) >= 1; }))
        << "burst " << burst + 1 << " never repainted";
  }
  const std::string during = term.Output().substr(before);
  const std::size_t repaints = Repaints(during);
  EXPECT_GE(repaints, 1u) << "a continue must repaint";
  EXPECT_LE(repaints, sent.MostRepaints())
      << repaints << " repaints, " << during.size() << " bytes for "
      << kBursts * kSignalsPerBurst << " continues in " << sent.Bursts() << " bursts";
  Picture seen;
  EXPECT_TRUE(WaitForPicture(term, reference.atPrompt, seen))
      << "wanted:\n" << Show(reference.atPrompt) << "seen:\n" << Show(seen);
  FinishTheRun(term, dir);
}

// With no shell to continue it (a session leader, as an ssh command runs)
// the kernel drops the stop: the run must not go on with the terminal given
// back, but take raw keys again and repaint over the restore.
TEST_F(StoppedAndContinued, AStopTheKernelDropsLeavesTheRunAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt());
  const std::size_t before = term.Output().size();
  term.Signal(SIGTSTP);
  // The restore is the first thing the stop writes, and the repaint after
  // the dropped stop, once raw keys are back, the last.
  term.PumpUntil([&] { return term.Output().size() >= before + 10; });
  EXPECT_FALSE(term.WaitJobStopped(200));
  EXPECT_EQ(term.Output().substr(before, 10), "\x1b[0m\x1b[?25h") << "no restore before the stop";
  EXPECT_TRUE(term.PumpUntil([&] { return Repaints(term.Output().substr(before)) >= 1; }))
      << "no repaint after the dropped stop";
  Picture seen;
  EXPECT_TRUE(WaitForPicture(term, reference.atPrompt, seen))
      << "wanted:\n" << Show(reference.atPrompt) << "seen:\n" << Show(seen);
  EXPECT_EQ(term.Mode().c_lflag & (ICANON | ECHO), 0u) << "the terminal was left cooked";
  FinishTheRun(term, dir);
}

}  // namespace
