#pragma once

// Key lines and settings words as the authoring tool writes them, for Works made by the writer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::package {

// The commands of one key line; each absent one is left out. The writing order depends on the
// object kind (VisualKeyLine, SoundKeyLine, MovieKeyLine).
struct KeyCommands {
    int32_t frame = 0;
    std::optional<bool> show{};                       // ",show" or ",hide"
    std::optional<std::pair<double, double>> move{};  // ",move(%.3f,%.3f)"
    std::optional<std::pair<double, double>> mftion{};
    std::optional<double> opacity{};  // ",opacity(%f)", only written when it is not 1
    std::optional<int32_t> cgrposset{};
    std::optional<std::array<int32_t, 4>> viewRect{};     // ",ViewRectKey(x,y,w,h)"
    std::optional<std::pair<int32_t, int32_t>> effect{};  // ",Effect1(EType%d,ETime%d)"
    std::optional<bool> loop{};                           // ",loop" or ",loopstop"
    enum class Media { None, Play, Stop, Pause };
    Media media = Media::None;  // ",play", ",stop", ",pouse"
    std::optional<int32_t> volume{};
    std::optional<int32_t> balance{};
    std::optional<int32_t> priority{};  // "priority(%d)," right after the first comma
    bool temp = false;                  // ",temp" before the closing parenthesis
};

// "key(%d...)\r\n" with the commands of pictures, texts, clocks and sequences: show/hide, move,
// mftion, opacity, cgrposset, ViewRectKey, Effect1.
std::string VisualKeyLine(const KeyCommands& key);
// Sounds: loop/loopstop, play/stop/pouse, volume, balance.
std::string SoundKeyLine(const KeyCommands& key);
// Movies: loop/loopstop, play/stop/pouse, show/hide, move, mftion, volume, balance, opacity,
// ViewRectKey, Effect1.
std::string MovieKeyLine(const KeyCommands& key);

// Settings of the "[その他データ]" column.
// "GraphicMoveType%d," (0 linear, 1 spline).
std::string MotionSettings(int32_t moveType);
// "GraphicMoveType2,RMType%d,RML%d,RMB%d,RMTL%d,RMTB%d,RMNITEMS%d".
struct RandomMotion {
    int32_t type = 0;
    int32_t speedMin = 0;
    int32_t speedMax = 0;
    int32_t legTimeMin = -1;
    int32_t legTimeMax = -1;
    int32_t items = 1;
};
std::string RandomMotionSettings(const RandomMotion& motion);
// "ContinueGraphics(%d,%d)," with the origin-keys flag and the milliseconds per picture.
std::string ContinueGraphicsSettings(int32_t originKeys, int32_t frameTime);
// The black-is-transparent and subfolder words are kBlackTransparentWord and kSubFolderWord.

}  // namespace velmora::package
