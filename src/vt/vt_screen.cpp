// The screen of a system whose terminal speaks VT sequences: the renderer's bytes for
// the display memory, written to the held terminal in one write, and the bytes that
// give the terminal back kept current after every flush.
#include <string>

#include "vt/vt_screen.hpp"

#include "display/own_colours.hpp"
#include "display/video.hpp"
#include "platform/screen.hpp"
#include "platform/terminal.hpp"
#include "vt/terminal_capabilities.hpp"
#include "vt/terminal_renderer.hpp"
#include "vt/vt_terminal.hpp"

namespace {

struct VtScreenState {
  bool renderer_reset = false;  // the terminal must be drawn afresh at the next flush
  // Kept from flush to flush, emptied each time, so that a key does not ask for their
  // room again.
  std::string bytes;
  std::string restore;
};
VtScreenState screen;

RendererTerminal CurrentTerminal() {
  const TerminalSize size = GetTerminalSize();
  return {size.rows, size.columns, TerminalUsesUtf8(), DrawnTerminalCapabilities()};
}

}  // namespace

// Under NO_COLOR the screen is drawn as it is on a terminal without colours. The cursor's
// colour is left alone, and no kind's need to draw the cursor holds, since no black
// screen can hide the terminal's own; the answers may still ask for it, for the modes.
TerminalCapabilities DrawnTerminalCapabilities() {
  TerminalCapabilities capabilities = CurrentTerminalCapabilities();
  if (ColoursRefused()) {
    capabilities.colours = false;
    capabilities.draws_cursor = false;
    capabilities.cursor_colour_set.clear();
    capabilities.cursor_colour_reset.clear();
  }
  return capabilities;
}

void FlushDisplay() {
  // A terminal that cannot place the cursor is written to as a stream, never drawn on.
  if (!DisplayModeSet() || !CurrentTerminalCapabilities().place_cursor) return;
  const TerminalHold hold = HoldTerminal();
  if (hold == TerminalHold::None) return;
  if (TakeDisplayModeChange() || hold == TerminalHold::TakenAgain) screen.renderer_reset = true;
  if (screen.renderer_reset) {
    ResetRenderer(CurrentTerminal());
    screen.renderer_reset = false;
  }
  screen.bytes.clear();
  RenderDisplay(Display(), screen.bytes);
  WriteTerminal(screen.bytes);
  screen.restore.clear();
  RenderRestore(Display(), screen.restore);
  SetTerminalRestoreBytes(screen.restore);
}

void RedrawDisplay() {
  if (!DisplayModeSet()) return;
  screen.renderer_reset = true;
  FlushDisplay();
}
