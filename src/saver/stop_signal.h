#pragma once

namespace velmora::app::screensaver {

// The saver daemon ends a screen saver with SIGTERM and expects it gone at once. The handlers
// for SIGTERM, SIGINT and SIGHUP only set a flag, which the frame loop reads between frames;
// they are installed without SA_RESTART, so a wait for the next frame is cut short too. Should
// the program still run a moment after the signal (a long load), it ends without further ado.
// False when the thread that ends it cannot start (a process at its limit of threads): the
// handlers are installed all the same, so a stop is still seen between frames, but a load runs
// on to its end first.
bool InstallStopSignals();
bool StopRequested();

}  // namespace velmora::app::screensaver
