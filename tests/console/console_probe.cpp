// A small program that drives the console the way the converter does, for
// the tests that run it in a pseudo-terminal (or with pipes) and compare
// what a terminal shows with the screen model.
//
//   console_probe screen   steps that stress the renderer; after each one
//                          the model goes to model-N in the working
//                          directory and a key is awaited
//   console_probe keys     "keys?" on the bottom row, then each key read
//                          as hex ("00 48 " for Up) on the top one until q
//   console_probe line     "Name: ", one line input, then "[line]"
//   console_probe wait     "waiting", then one key
//   console_probe <end>    "ending", then: exit1 Halt(1), runerror run-time
//                          error 5, throw an unknown exception
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "rtl/console/crt.h"
#include "rtl/console/screen.h"
#include "rtl/exitseq.h"
#include "rtl/runerror.h"

namespace {

using namespace rtl::crt;

const char* scenario = "";
int step = 0;

void DumpModel() {
  namespace con = rtl::console;
  const std::string name = "model-" + std::to_string(++step);
  const std::string temp = name + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return;
  const unsigned char header[4] = {static_cast<unsigned char>(con::ScreenWidth()),
                                   static_cast<unsigned char>(con::ScreenHeight()),
                                   static_cast<unsigned char>(con::CursorX()),
                                   static_cast<unsigned char>(con::CursorY())};
  std::fwrite(header, 1, sizeof header, f);
  for (int y = 1; y <= con::ScreenHeight(); ++y) {
    for (int x = 1; x <= con::ScreenWidth(); ++x) {
      const con::Cell& cell = con::CellAt(x, y);
      const unsigned char pair[2] = {cell.ch, cell.attr};
      std::fwrite(pair, 1, sizeof pair, f);
    }
  }
  std::fclose(f);
  std::rename(temp.c_str(), name.c_str());  // the test sees whole files only
}

// Ends a step: the terminal is flushed before the model is dumped, then the
// test looks and sends a key.
void Checkpoint() {
  Flush();
  DumpModel();
  ReadKey();
}

void Text(std::uint8_t attr, std::string_view text) {
  SetTextAttr(attr);
  WriteText(text);
}

void ScreenSteps() {
  SetTextAttr(0x1E);
  ClrScr();
  GotoXY(80, 1);
  Text(0x1E, "AB");  // A in the last column, B wraps to the next row at once
  Checkpoint();
  GotoXY(75, 25);
  Text(0x4F, "0123456789");  // wraps past the bottom: one scroll
  Checkpoint();
  GotoXY(80, 25);
  Text(0x2A, "Z");  // the bottom-right cell scrolls; new row in 0x2A
  Checkpoint();
  TextBackground(5);
  WriteText("\n\n\n");  // line feeds on the bottom row, same column
  Checkpoint();
  GotoXY(10, 5);
  SetTextAttr(0x30);
  ClrEol();
  GotoXY(1, 6);
  Text(0x07, "left of ClrEol");
  GotoXY(40, 6);
  SetTextAttr(0x61);
  ClrEol();
  Checkpoint();
  GotoXY(20, 10);
  for (auto [x, y] : {std::pair{0, 3}, {81, 3}, {3, 0}, {3, 26}, {255, 255}}) {
    GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  }
  Text(0x0C, "stays");
  Checkpoint();
  GotoXY(5, 12);
  Text(0x0B, "abc\rX\b\bY\a");  // CR to the left edge; BS stops there; BEL shows nothing
  Checkpoint();
  ClrScr();
  for (int b = 0; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13) continue;
    GotoXY(static_cast<std::uint8_t>(1 + (b % 32) * 2), static_cast<std::uint8_t>(2 + b / 32));
    SetTextAttr(static_cast<std::uint8_t>(b));
    WriteChar(static_cast<unsigned char>(b));
  }
  Checkpoint();
  GotoXY(1, 20);
  for (int i = 0; i < 200; ++i) {
    SetTextAttr(static_cast<std::uint8_t>(i * 37));
    WriteChar(static_cast<unsigned char>('a' + i % 26));
  }
  Checkpoint();
  // Fifty rows: the screen scrolls many times within one flush.
  for (int i = 0; i < 50; ++i) {
    SetTextAttr(static_cast<std::uint8_t>(0x10 + i % 0x70));
    WriteText("row ");
    WriteChar(static_cast<unsigned char>('0' + i % 10));
    WriteLineEnd();
  }
  Checkpoint();
}

void ShowKeys() {
  ClrScr();
  // Shown with the first wait for a key: the sign that keys may come.
  GotoXY(1, 25);
  WriteText("keys?");
  GotoXY(1, 1);
  for (;;) {
    const auto key = static_cast<unsigned char>(ReadKey());
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", key);
    WriteText(hex);
    Flush();
    if (key == 'q') return;
  }
}

void Body() {
  ConsoleStartup();
  if (std::strcmp(scenario, "screen") == 0) {
    ScreenSteps();
  } else if (std::strcmp(scenario, "keys") == 0) {
    ShowKeys();
  } else if (std::strcmp(scenario, "line") == 0) {
    ClrScr();
    WriteText("Name: ");
    rtl::String line;
    ReadLine(line);
    WriteText("[");
    WriteText(line.view());
    WriteText("]");
    WriteLineEnd();
    Flush();
  } else if (std::strcmp(scenario, "wait") == 0) {
    WriteText("waiting");
    ReadKey();
    WriteText("after");
  } else {
    SetTextAttr(0x4E);
    WriteText("ending");
    if (std::strcmp(scenario, "exit1") == 0) rtl::Halt(1);
    if (std::strcmp(scenario, "runerror") == 0) rtl::RaiseRunError(5);
    if (std::strcmp(scenario, "throw") == 0) throw std::runtime_error("unexpected");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) scenario = argv[1];
  rtl::InstallSignalHandlers();
  return rtl::RunProgram(Body);
}
