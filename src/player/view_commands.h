#pragma once

namespace velmora::player::command {

// Command ids of the player's menus, keys, control bar and pop-up menu. The control bar's
// buttons carry the same ids as the commands they send.
inline constexpr int kCloseMedia = 112;
inline constexpr int kToggleCtrlBar = 129;
inline constexpr int kOsSettings = 143;
inline constexpr int kSettings = 144;
inline constexpr int kBack = 1037;
inline constexpr int kNext = 1039;
inline constexpr int kPlay = 1040;
inline constexpr int kStop = 1041;
inline constexpr int kEnlarge = 32773;
inline constexpr int kReduce = 32775;
inline constexpr int kZoom100 = 32776;
inline constexpr int kZoom50 = 32777;
inline constexpr int kZoom200 = 32778;
inline constexpr int kVolumeUp = 32781;
inline constexpr int kVolumeDown = 32782;
inline constexpr int kBalanceLeft = 32783;
inline constexpr int kBalanceRight = 32784;
inline constexpr int kFullScreen = 32787;
inline constexpr int kOpen = 57601;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kPrintPreview = 57609;
inline constexpr int kRecentFile1 = 57616;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kToggleStatusBar = 59393;

// The playback timer of the view.
inline constexpr int kPlaybackTimerId = 1;

}  // namespace velmora::player::command
