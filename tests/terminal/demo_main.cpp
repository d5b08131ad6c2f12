// A small program on the terminal backend for the backend's own tests: it
// draws a few characters and colours and shows the code of every key read.
//   row 1: "DEMO READY"   row 3: line drawing   row 5: colours
//   row 10: "KEY n: C65" (ordinary key 65) or "KEY n: E59" (extended 59)
// Keys: "q" ends (exit 0), "p" pauses 3 seconds (row 12 says "PAUSED" then
// "RESUMED"), "b" rings the bell, "t" hides/shows the cursor, "!" throws.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/terminal/term_console.h"

int main() {
  using namespace est;
  if (!StandardInputIsTerminal()) {
    std::fputs("demo: standard input is not a terminal\n", stderr);
    return 2;
  }
  auto console = OpenTerminalConsole();
  TextScreen& s = console->Screen();
  s.SetColor(7, 0);
  s.Clear();
  s.Locate(1, 1);
  s.Write("DEMO READY");
  s.Locate(3, 1);
  s.Write("\xC9\xCD\xCD\xBB \xDA\xC4\xBF \xB3\xBA \xC0\xD9 \xAD\xA8 \xFE");
  for (int fg = 0; fg < 16; ++fg) {
    s.Locate(5, 1 + fg * 3);
    s.SetColor(fg, fg == 0 ? 7 : 0);
    s.Write("X" + std::to_string(fg % 10));
  }
  s.Locate(6, 1);
  s.SetColor(15, 1);
  s.Write("WHITE ON BLUE");
  s.SetColor(16 + 14, 4);
  s.Write(" BLINK YELLOW ON RED");
  s.SetColor(7, 0);
  s.Locate(25, 1);
  s.Write("bottom row");
  s.Locate(25, 80);
  s.Write("Z");
  int count = 0;
  for (;;) {
    s.Locate(8, 1);
    s.Write("WAITING  ");
    Key k = console->ReadKey();
    ++count;
    std::string line =
        "KEY " + std::to_string(count) + ": " + (k.extended ? "E" : "C") + std::to_string(k.code);
    line.resize(30, ' ');
    s.Locate(10, 1);
    s.Write(line);
    if (!k.extended && k.code == 'q') break;
    if (!k.extended && k.code == 'b') console->Bell();
    if (!k.extended && k.code == 't') s.SetCursorVisible(!s.cursorVisible());
    if (!k.extended && k.code == '!') throw std::runtime_error("demo failure");
    if (!k.extended && k.code == 'p') {
      s.Locate(12, 1);
      s.Write("PAUSED ");
      console->Pause(3);
      s.Locate(12, 1);
      s.Write("RESUMED");
    }
  }
  s.SetColor(15, 0);
  s.Clear();
  s.WriteLine();
  s.WriteLine();
  s.WriteLine();
  s.WriteLine();
  s.Locate(5, 18);
  s.WriteLine("DEMO FAREWELL");
  s.WriteLine();
  s.WriteLine();
  return 0;
}
