/*
 * Turns key commands and motion settings into the text of a key script. Small helpers each render
 * one command as a piece that starts with a comma, or as an empty string when the command is
 * absent, so the pieces can be joined without asking which are present. The public key-line
 * functions pick the pieces for a kind of object and their order, then one shared step adds the
 * frame, priority, temp mark and line ending. No state is kept between calls.
 */
#include "package/key_script_writer.h"

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace velmora::package {
namespace {

// A negative count from snprintf, its sign of an error, gives an empty string. The argument types
// must match the format.
std::string Format(const char* format, auto... values) {
    char buffer[160];
    int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Fixed-point digits with a '.' whatever the process locale's decimal separator is.
std::string Fixed(double value, int precision) {
    // With a sign, the point and at most six decimals, the longest finite number takes 317
    // characters, so it fits.
    char buffer[400];  // the largest double has 309 digits before the point
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    std::string digits(buffer, n > 0 ? std::min<size_t>(n, sizeof buffer - 1) : 0);
    // snprintf follows the C locale: with a decimal comma 1.5 would become 1,500 and read as two
    // arguments inside move(...).
    if (const char* point = std::localeconv()->decimal_point; point && *point && *point != '.') {
        std::replace(digits.begin(), digits.end(), *point, '.');
    }
    return digits;
}

std::string Pair(const char* name, const std::pair<double, double>& values) {
    return std::string(",") + name + "(" + Fixed(values.first, 3) + "," + Fixed(values.second, 3) +
           ")";
}

std::string Show(const KeyCommands& k) {
    // Three states: an empty optional writes nothing, while a stored false still writes ",hide".
    return k.show ? (*k.show ? ",show" : ",hide") : "";
}
std::string Move(const KeyCommands& k) {
    return k.move ? Pair("move", *k.move) : "";
}
std::string Mftion(const KeyCommands& k) {
    return k.mftion ? Pair("mftion", *k.mftion) : "";
}
std::string Opacity(const KeyCommands& k) {
    // A value of exactly 1.0 is dropped like an absent command; 0.5 gives ",opacity(0.500000)".
    return k.opacity && *k.opacity != 1.0 ? ",opacity(" + Fixed(*k.opacity, 6) + ")" : "";
}
std::string Cgrposset(const KeyCommands& k) {
    return k.cgrposset ? Format(",cgrposset(%d)", *k.cgrposset) : "";
}
std::string ViewRect(const KeyCommands& k) {
    if (!k.viewRect) {
        return "";
    }
    const auto& r = *k.viewRect;
    return Format(",ViewRectKey(%d,%d,%d,%d)", r[0], r[1], r[2], r[3]);
}
std::string Effect(const KeyCommands& k) {
    return k.effect ? Format(",Effect1(EType%d,ETime%d)", k.effect->first, k.effect->second) : "";
}
std::string Loop(const KeyCommands& k) {
    return k.loop ? (*k.loop ? ",loop" : ",loopstop") : "";
}
std::string Media(const KeyCommands& k) {
    switch (k.media) {
        case KeyCommands::Media::Play:
            return ",play";
        case KeyCommands::Media::Stop:
            return ",stop";
        case KeyCommands::Media::Pause:
            return ",pouse";
        case KeyCommands::Media::None:
            break;
    }
    return "";
}
std::string Volume(const KeyCommands& k) {
    return k.volume ? Format(",volume(%d)", *k.volume) : "";
}
std::string Balance(const KeyCommands& k) {
    return k.balance ? Format(",balance(%d)", *k.balance) : "";
}

std::string Line(const KeyCommands& k, std::initializer_list<std::string> commands) {
    std::string body;
    for (const std::string& command : commands) {
        body += command;
    }
    if (k.priority) {
        // "%spriority(%d),%s": the priority goes after the first comma, before the commands.
        std::string rest = body.empty() ? "" : body.substr(1);
        // For frame 10 with show and priority 3, ",show" loses its comma here and the line becomes
        // "key(10,priority(3),show)".
        body = Format(",priority(%d),", *k.priority) + rest;
    }
    if (k.temp) {
        body += ",temp";
    }
    return "key(" + std::to_string(k.frame) + body + ")\r\n";
}

}  // namespace

std::string VisualKeyLine(const KeyCommands& k) {
    // The order in this list is the order in the written line.
    return Line(k, {Show(k), Move(k), Mftion(k), Opacity(k), Cgrposset(k), ViewRect(k), Effect(k)});
}

std::string SoundKeyLine(const KeyCommands& k) {
    return Line(k, {Loop(k), Media(k), Volume(k), Balance(k)});
}

std::string MovieKeyLine(const KeyCommands& k) {
    return Line(k, {Loop(k), Media(k), Show(k), Move(k), Mftion(k), Volume(k), Balance(k),
                    Opacity(k), ViewRect(k), Effect(k)});
}

std::string MotionSettings(int32_t moveType) {
    return Format("GraphicMoveType%d,", moveType);
}

std::string RandomMotionSettings(const RandomMotion& m) {
    // The defaults of RandomMotion give
    // "GraphicMoveType2,RMType0,RML0,RMB0,RMTL-1,RMTB-1,RMNITEMS1".
    return Format("GraphicMoveType%d,RMType%d,RML%d,RMB%d,RMTL%d,RMTB%d,RMNITEMS%d", 2, m.type,
                  m.speedMin, m.speedMax, m.legTimeMin, m.legTimeMax, m.items);
}

std::string ContinueGraphicsSettings(int32_t originKeys, int32_t frameTime) {
    return Format("ContinueGraphics(%d,%d),", originKeys, frameTime);
}

}  // namespace velmora::package
