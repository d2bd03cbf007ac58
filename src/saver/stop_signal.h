#pragma once

namespace velmora::app::screensaver {

// The saver daemon ends a screen saver with SIGTERM and expects it gone at once. The handlers
// for SIGTERM, SIGINT and SIGHUP only set a flag, which the frame loop reads between frames;
// they are installed without SA_RESTART, so a wait for the next frame is cut short too. Should
// the program still run a moment after the signal (a long load), it ends without further ado.
void InstallStopSignals();
bool StopRequested();

}  // namespace velmora::app::screensaver
