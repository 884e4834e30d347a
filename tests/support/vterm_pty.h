// A program run in a pseudo-terminal whose output drives libvterm, a real
// terminal emulator, so a test can look at the screen a user would see.
//
//   testsupport::VtermPty term(25, 80);             // rows, columns
//   term.Start({"/path/to/prog", "arg"}, cwd, {"TERM=xterm"});
//   term.WaitForText("Enter your");                 // pump until shown
//   term.Send("sysop\r");                           // type keys
//   term.WaitExit();
//   EXPECT_EQ(term.ExitCode(), 0);
//   EXPECT_EQ(term.RowText(3), "...");              // rows and columns from 1
//   EXPECT_EQ(term.CellAt(3, 1).fg, 11);            // DOS colour numbers
//
// The child gets the pseudo-terminal as its controlling terminal and as
// standard input, output and error, TERM=xterm-256color and a UTF-8 locale
// (LANG=C.UTF-8, LC_ALL and LC_CTYPE unset) unless env says otherwise, and
// the parent's environment otherwise. The harness keeps the
// terminal's other end open, so the screen, the output and the terminal mode
// can still be read after the child has exited.
//
// The emulator answers what a terminal answers, a request for the cursor's
// position (CSI 6 n) included: where the program's characters have put it,
// counted as this terminal counts them (one column for a UTF-8 character
// in UTF-8, one a byte in code page 437 or 8-bit), unless the test says
// it answers late or never (SetCursorReports).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testsupport {

struct VtCell {
  std::string text;  // the character as UTF-8; " " for an empty cell
  int fg = -1;       // DOS colour 0-15; -1 for the terminal's default colour
  int bg = -1;
  bool blink = false;
  bool bold = false;
};

class VtermPty {
 public:
  VtermPty(int rows = 25, int columns = 80);
  ~VtermPty();  // kills a child that is still running
  VtermPty(const VtermPty&) = delete;
  VtermPty& operator=(const VtermPty&) = delete;

  // Starts argv[0] (searched in PATH when it has no slash). cwd empty: the
  // test's own. env: "NAME=value" sets, a bare "NAME" removes.
  bool Start(const std::vector<std::string>& argv, const std::string& cwd = {},
             const std::vector<std::string>& env = {});
  // As Start, but the program runs as a job of a job-control shell: in a
  // process group of its own that owns the terminal, its parent in another
  // group of the session, so a SIGTSTP really stops it (the kernel drops
  // it for a group with no such parent). The exit code is the program's.
  bool StartAsJob(const std::vector<std::string>& argv, const std::string& cwd = {},
                  const std::vector<std::string>& env = {});
  // The terminal's foreground process group: the job.
  pid_t ForegroundGroup() const;
  // True once the job's leader is stopped (by SIGTSTP, SIGSTOP, ...).
  bool WaitJobStopped(int maxMs = 5000);
  // Writes to the terminal as another program would (a shell's message
  // while the job is stopped): through the terminal driver, to the screen.
  void WriteAsOtherProgram(std::string_view bytes);

  // The emulator takes the bytes as UTF-8 (the default) or as an 8-bit
  // terminal does: 0xA0-0xFF Latin-1 characters, 0x80-0x9F C1 controls.
  // Before Start: the emulator starts afresh in that mode.
  void SetUtf8(bool utf8);
  // The emulator as a code page 437 terminal (SyncTERM, a PC's ANSI.SYS):
  // libvterm knows no such set, so the bytes received are converted from
  // code page 437 to UTF-8 by iconv before it reads them, as the terminal's
  // own font would show them (0x00-0x7F stay as they are, control bytes and
  // escape sequences included). Output() keeps the bytes as received.
  void SetCodePage437(bool cp437);
  // Bold makes colours 0-7 the bright ones, as SyncTERM, ANSI.SYS and a
  // PC's console show them; otherwise bold is only bold.
  void SetBoldIsBright(bool bright);

  // How the cursor's position is reported when the program asks for it:
  // at once (the default), never, or held back until ReleaseHeldReports (a
  // terminal far away whose answer comes after the program stopped
  // waiting for it).
  enum class CursorReports { Answered, Unanswered, Held };
  void SetCursorReports(CursorReports reports) { cursorReports_ = reports; }
  void ReleaseHeldReports();
  // How many reports the program asked for, so far.
  int CursorReportsAsked() const { return reportsAsked_; }
  // The window gets a new size, as a user drags it: the emulator's screen
  // and the pseudo-terminal's (which signals SIGWINCH to the child).
  void Resize(int rows, int columns);

  // Types bytes, as a keyboard sends them (a key is "\r", "\x1b[A", "\x03").
  void Send(std::string_view bytes);
  // Keys typed before the program starts: Start writes them to the terminal
  // before the child exists, so its driver takes them in its first mode
  // (cooked: echoed, Enter turned into a line feed).
  void TypeAhead(std::string_view bytes) { typedAhead_ = bytes; }
  void Signal(int sig);

  // Feeds the child's output to the emulator until nothing has come for
  // idleMs (at most maxMs in all).
  void PumpIdle(int idleMs = 150, int maxMs = 10000);
  // Pumps until the screen shows text somewhere; false on timeout.
  bool WaitForText(std::string_view text, int maxMs = 10000);
  // Pumps until the bytes received hold bytes; false on timeout.
  bool WaitForOutput(std::string_view bytes, int maxMs = 10000);
  // Pumps until the child has exited and its output is read; false on
  // timeout.
  bool WaitExit(int maxMs = 10000);

  bool Exited() const { return exited_; }
  pid_t Pid() const { return pid_; }
  int ExitCode() const;    // the exit code; -1 while running or when signalled
  int TermSignal() const;  // the signal that ended the child; 0 if none

  VtCell CellAt(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  std::string ScreenText() const;      // every row, each followed by '\n'
  int CursorRow() const;
  int CursorColumn() const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  // The terminal's mode as the child left it (also after it exited), and as
  // it was before the child started.
  struct termios Mode() const;
  const struct termios& InitialMode() const { return initialMode_; }

  const std::string& Output() const { return output_; }  // every byte received

 private:
  bool Launch(const std::vector<std::string>& argv, const std::string& cwd,
              const std::vector<std::string>& env, bool asJob);
  bool ReadOnce(int timeoutMs);
  void Reap();
  static void OnEmulatorOutput(const char* bytes, size_t length, void* self);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  struct termios initialMode_ {};
  std::string typedAhead_;
  std::string output_;
  VTerm* vt_ = nullptr;
  void* fromCp437_ = nullptr;  // an iconv_t while the terminal is code page 437
  VTermScreen* screen_ = nullptr;
  CursorReports cursorReports_ = CursorReports::Answered;
  std::string heldReports_;
  int reportsAsked_ = 0;
};

}  // namespace testsupport
