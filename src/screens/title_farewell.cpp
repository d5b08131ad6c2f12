#include "screens/title_farewell.h"

#include "textout/colour_scheme.h"

namespace est {

void ShowTitleScreen(Console& p) {
  TextScreen& s = p.Screen();
  s.Clear();
  s.Locate(4, 30);
  s.WriteLine(" Tenmarck's");
  s.Locate(6, 60);
  s.WriteLine(" Version SW-1.12");
  // The feature lines appear one after the other. A key pressed meanwhile
  // only shortens the pauses; it stays queued and closes the screen below.
  s.Locate(7, 5);
  s.WriteLine(" * Easily calculate the EIC and estimated tax");
  p.Pause(1);
  s.Locate(8, 5);
  s.WriteLine(" * Capture potential client names & numbers");
  p.Pause(1);
  s.Locate(24, 20);
  UseColour(s, Colour::kTitlePrompt);
  s.Write("< Press any key to continue >");
  UseColour(s, Colour::kPlain);
  p.ReadKey();
  p.PollKey();
}

void ShowFarewell(TextScreen& s) {
  for (int i = 0; i < 4; ++i) s.WriteLine();
  s.Locate(5, 18);
  s.WriteLine("Thanks for choosing TENMARCK for your tax software!");
  s.WriteLine();
  s.WriteLine();
}

}  // namespace est
