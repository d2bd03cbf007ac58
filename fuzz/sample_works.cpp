/*
 * Builds a complete Work in memory from generated media, with no files read. Small writers
 * assemble BMP, WAV and MIDI bytes by hand, and SampleWork wraps the pictures and the sound as
 * objects, adding texts, clocks and sequences. Every object but the background also gets a world
 * entry carrying its key script. The two lists are tied by the object's name, so both must receive
 * the same string.
 */
#include "sample_works.h"

#include <string>
#include <string_view>

#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"

namespace velmora::fuzz {
namespace {

namespace p = package;

void PutText(Bytes& out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
    }
}

// Hidden at frame 0, shown and moving from frame 1, faded and scaled half-way, at the other side
// at the end.
std::string VisualScript(int32_t frameCount, int32_t index) {
    // The index widens the path so that neighbours don't cover each other exactly: index 0 runs
    // from (-40, -20) to (40, 20), index 1 from (-50, -25) to (50, 25).
    const double side = 40.0 + 10.0 * index;
    p::KeyCommands start{.frame = 0, .show = false, .move = std::pair{0.0, 0.0}};
    p::KeyCommands shown{.frame = 1, .show = true, .move = std::pair{-side, -side / 2}};
    // Integer division, so frameCount must be at least 4 for four ascending frames: 4 gives 0, 1,
    // 2, 4, while 3 puts two key lines on frame 1.
    p::KeyCommands middle{.frame = frameCount / 2,
                          .show = true,
                          .move = std::pair{0.0, side / 3},
                          .mftion = std::pair{1.5, 0.75},
                          .opacity = 0.5,
                          .cgrposset = 0,
                          .effect = std::pair{1 + index % 3, 400}};
    p::KeyCommands end{.frame = frameCount, .show = true, .move = std::pair{side, side / 2}};
    return p::VisualKeyLine(start) + p::VisualKeyLine(shown) + p::VisualKeyLine(middle) +
           p::VisualKeyLine(end);
}

}  // namespace

// Low byte first, as BMP and WAV headers need; 0x1234 with size 2 gives 34 12. The size must not
// exceed 4, because shifting a 32-bit value by 32 is undefined.
void PutLe(Bytes& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

Bytes PatternBmp(int32_t width, int32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16. The header
    // sizes and the pixel loop both rely on this stride.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = stride * static_cast<uint32_t>(height);
    Bytes out;
    PutText(out, "BM");
    PutLe(out, 54 + pixels, 4);
    PutLe(out, 0, 4);
    // Pixel data starts after the 14-byte file header and the 40-byte info header, 54 in all.
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(width), 4);
    PutLe(out, static_cast<uint32_t>(height), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    for (uint32_t value : {0u, pixels, 2835u, 2835u, 0u, 0u}) {
        PutLe(out, value, 4);
    }
    for (int32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            // The cast wraps the sum at 256, so the pattern repeats instead of saturating. Padding
            // bytes get the pattern too, not zeros.
            out.push_back(static_cast<uint8_t>(x * 40 + static_cast<uint32_t>(y) * 7));
        }
    }
    return out;
}

Bytes SmallWav(int32_t samples) {
    Bytes out;
    PutText(out, "RIFF");
    // A RIFF size leaves out its own 8 leading bytes: 4000 samples make 8000 data bytes, a size of
    // 8036 and a file of 8044.
    PutLe(out, 36 + 2 * static_cast<uint32_t>(samples), 4);
    PutText(out, "WAVEfmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, 1, 2);
    PutLe(out, 8000, 4);
    PutLe(out, 16000, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    PutText(out, "data");
    PutLe(out, 2 * static_cast<uint32_t>(samples), 4);
    for (int32_t i = 0; i < samples; ++i) {
        // A sawtooth from 0 to 30000 in steps of 2000, which stays below the signed 16-bit limit
        // of 32767.
        PutLe(out, static_cast<uint32_t>((i % 16) * 2000), 2);
    }
    return out;
}

Bytes SmallMidi() {
    // The track length of 12 must match the event bytes after it: note on, note off 96 ticks
    // later, end of track, 4 bytes each with their delta times. Changing an event means changing
    // that length.
    const uint8_t bytes[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                             0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                             60,  100, 96,  0x80, 60,  0,   0, 0xFF, 0x2F, 0};
    return Bytes(std::begin(bytes), std::end(bytes));
}

p::WorkContent SampleWork(const SampleWorkOptions& o) {
    p::WorkContent work;
    work.environment->front().frameCount = o.frameCount;
    auto& objects = *work.objects;
    auto& world = *work.world;
    int32_t id = 0;
    // Takes its id from the current size of the world list, so world ids run on their own and
    // trail the object ids, the background having no entry here.
    auto place = [&](const std::string& name, const std::string& script) {
        world.push_back(
            {.id = static_cast<int32_t>(world.size()), .objectName = name, .program1 = script});
    };
    const Bytes picture = PatternBmp(o.pictureSize, o.pictureSize);
    objects.push_back({.id = id++,
                       .name = "back",
                       .data = p::BackgroundEmbeddedData(PatternBmp(32, 24), 1, 0x204080),
                       .kind = std::string(p::kBackgroundPictureKind)});
    for (int32_t i = 0; i < o.pictures; ++i) {
        const std::string name = "picture" + std::to_string(i);
        // Only odd pictures move randomly, so one Work mixes both kinds of motion. Their types
        // step through 2, 4, 6, 1, 3, 5, 7 as i goes from 1 to 13.
        const bool random = o.randomCopies > 0 && i % 2 == 1;
        p::RandomMotion motion{
            .type = 1 + i % 7, .speedMin = 20, .speedMax = 90, .items = o.randomCopies};
        objects.push_back(
            {.id = id++,
             .name = name,
             .data = o.compressed ? p::CompressedObjectData(picture) : picture,
             .kind = "bmp",
             .otherData = random ? p::RandomMotionSettings(motion) : p::MotionSettings(i % 2)});
        place(name, VisualScript(o.frameCount, i));
    }
    p::LogFont font;
    font.height = -14;
    for (int32_t i = 0; i < o.texts; ++i) {
        const std::string name = "text" + std::to_string(i);
        objects.push_back(
            {.id = id++,
             .name = name,
             .data = p::TextObjectData(font, 0xFFFFFF, 0, "Velmora\r\nsoak " + std::to_string(i)),
             .kind = std::string(p::kTextKind),
             .otherData = std::string(p::kBlackTransparentWord)});
        place(name, VisualScript(o.frameCount, i + 1));
    }
    for (int32_t i = 0; i < o.clocks; ++i) {
        const std::string name = "clock" + std::to_string(i);
        objects.push_back({.id = id++,
                           .name = name,
                           .data = p::ClockObjectData(font, 0x00FF00, 0x000040, i % 8),
                           .kind = std::string(p::kClockKind)});
        place(name, VisualScript(o.frameCount, i + 2));
    }
    for (int32_t i = 0; i < o.sequences; ++i) {
        const std::string name = "sequence" + std::to_string(i);
        std::vector<Bytes> entries;
        for (int32_t k = 0; k < o.sequenceLength; ++k) {
            // Each entry is one pixel larger each way than the last, 8x8, 9x9 and so on, so a
            // sequence changes size as it plays and covers rows with and without padding.
            entries.push_back(p::CompressedSequenceEntry(PatternBmp(8 + k, 8 + k)));
        }
        objects.push_back({.id = id++,
                           .name = name,
                           .data = p::SequenceBlob(entries),
                           .kind = std::string(p::kSequenceKind),
                           .otherData = p::ContinueGraphicsSettings(1, 100)});
        place(name, VisualScript(o.frameCount, i + 3));
    }
    if (o.sound) {
        objects.push_back({.id = id++, .name = "sound", .data = SmallWav(4000), .kind = "wav"});
        p::KeyCommands start{.frame = 0};
        // Looped because 4000 samples at 8000 Hz last just half a second.
        p::KeyCommands play{.frame = 1,
                            .loop = true,
                            .media = p::KeyCommands::Media::Play,
                            .volume = -600,
                            .balance = 1000};
        place("sound", p::SoundKeyLine(start) + p::SoundKeyLine(play));
    }
    return work;
}

}  // namespace velmora::fuzz
