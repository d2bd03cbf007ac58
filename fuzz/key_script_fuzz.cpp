// Key scripts and the motion settings of the object record: split the script, look every command
// up in the key lines of a small frame range, read their numbers, and drive the motion path
// (linear, spline or random copies) through those frames.
//
// Input: the settings text, the separator "\xff\xfe", then the key script.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "base/random.h"
#include "fuzz_support.h"
#include "scene/key_script.h"
#include "scene/motion_path.h"

namespace {

using velmora::scene::KeyCommand;
using velmora::scene::KeyTable;

constexpr KeyCommand kCommands[] = {
    KeyCommand::Show,        KeyCommand::Hide,          KeyCommand::HideAnywhere,
    KeyCommand::Move,        KeyCommand::Mftion,        KeyCommand::MftionTarget,
    KeyCommand::Opacity,     KeyCommand::OpacityTarget, KeyCommand::CgrPosSet,
    KeyCommand::ViewRectKey, KeyCommand::Effect1,       KeyCommand::Loop,
    KeyCommand::LoopStop,    KeyCommand::Play,          KeyCommand::Stop,
    KeyCommand::Pouse,       KeyCommand::Volume,        KeyCommand::VolumeTarget,
    KeyCommand::Balance,     KeyCommand::BalanceTarget, KeyCommand::Spline,
};

void ReadLine(std::string_view line) {
    for (KeyCommand command : kCommands) {
        for (bool relaxed : {false, true}) {
            velmora::scene::HasKeyCommand(line, command, relaxed);
        }
        double reals[4];
        int32_t ints[4];
        velmora::scene::ReadKeyReals(line, command, reals, 4);
        velmora::scene::ReadKeyInts(line, command, ints, 4);
    }
    velmora::scene::Effect1Values effect;
    velmora::scene::ReadEffect1(line, effect);
}

// The frames worth evaluating: around each key frame and a few before the first.
std::vector<int32_t> FramesOf(const KeyTable& table) {
    std::vector<int32_t> frames = {-1, 0, 1};
    for (int32_t i = 0; i < table.keyCount && frames.size() < 64; ++i) {
        const int32_t frame = table.Frame(i);
        for (int64_t delta : {-1, 0, 1}) {
            const int64_t near = frame + delta;
            if (near >= INT32_MIN && near <= INT32_MAX) {
                frames.push_back(static_cast<int32_t>(near));
            }
        }
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::FuzzInput input(data, size);
    const std::string_view settings = velmora::fuzz::AsText(input.TakePart());
    const std::string_view script = velmora::fuzz::AsText(input.Rest());

    KeyTable table;
    table.Parse(script);
    if (table.keyCount != static_cast<int32_t>(table.keyLines.size()) ||
        table.keyLines.size() != table.keyFrames.size()) {
        velmora::fuzz::CheckFailed("the three members must agree");
    }
    const std::vector<int32_t> frames = FramesOf(table);
    for (int32_t frame : frames) {
        const int32_t index = table.FindKeyIndex(frame);
        if (table.keyCount == 0) {
            continue;
        }
        ReadLine(table.Line(index));
        const int32_t next = table.NextKeyIndex(index);
        if (next != KeyTable::kNoKey) {
            ReadLine(table.Line(next));
        }
    }

    velmora::scene::CMotionPath path;
    path.Configure(settings);
    path.SetKeys(&table);
    // Thousands of random copies cost a thousand times the work for the same branches; their
    // count limit is reached by Configure already.
    if (path.CopyCount() > 64) {
        return 0;
    }
    velmora::base::CRandom random;
    path.Restart(1000, velmora::scene::CMotionPath::CanvasSize{640, 480}, random);
    path.Activate();
    // Every frame of a small range, in order as playback brings them (a far seek is bounded by
    // the movers' step limit, which costs time here without reaching more).
    for (int32_t frame = -2; frame < 62; ++frame) {
        velmora::scene::MoverFrame f;
        f.frame = frame;
        f.objectWidth = 32;
        f.objectHeight = 24;
        f.random = &random;
        path.Evaluate(f);
        double x, y;
        for (int32_t j = 0; j < std::min(path.CopyCount(), 4); ++j) {
            path.CopyPosition(j, x, y);
        }
    }
    return 0;
}
