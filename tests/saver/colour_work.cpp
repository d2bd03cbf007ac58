/*
 * Builds complete Work packages for tests: ColourWork has a plain background, a red picture and
 * optionally a tone, while CrowdedWork has any number of small pictures. Both fill a WorkContent,
 * turn it into tables, encode those as a table file and wrap that in a package. World records
 * refer to objects by name, so objectName must match the object's name exactly, while the ids are
 * numbered separately in each list.
 */
#include "colour_work.h"

#include "../scene/scene_fixture.h"
#include "package/display_mode_text.h"
#include "package/object_data_writer.h"
#include "package/program_writer.h"
#include "package/work_words.h"
#include "platform/wav_header.h"

namespace {

// Half a second of a 16-bit mono 440 Hz tone as a WAV file.
velmora::package::Bytes ToneWav() {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kSamples = kRate / 2;
    // The header takes the length in bytes: 11025 samples of two bytes are 22050.
    const auto header = velmora::platform::WavHeader({.sampleRate = kRate}, kSamples * 2);
    velmora::package::Bytes out(header.begin(), header.end());
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    for (uint32_t i = 0; i < kSamples; ++i) {
        // A triangle wave is enough to be heard and needs no floating point.
        const int32_t phase = static_cast<int32_t>((i * 440 * 4 / kRate) % 4);
        // Each phase is a quarter of the wave, and `within` climbs from 0 to at most 7999 inside
        // it. Sample 13 gives 13 * 1760 = 22880, which is phase 1 with 830 left over; that scales
        // to 301, so the value is 8000 - 301 = 7699.
        const int32_t within = static_cast<int32_t>((i * 440 * 4) % kRate) * 8000 / kRate;
        const int32_t value = phase == 0   ? within
                              : phase == 1 ? 8000 - within
                              : phase == 2 ? -within
                                           : within - 8000;
        // Negative samples go out in two's complement, as 16-bit WAV data expects.
        u16(static_cast<uint16_t>(value));
    }
    return out;
}

}  // namespace

velmora::package::Bytes ColourWork(int32_t frameCount, bool withSound, uint32_t background,
                                   bool asProgram) {
    namespace package = velmora::package;
    namespace fixture = velmora::scene::testing;
    package::WorkContent work;
    package::EnvironmentRecord& environment = work.environment->front();
    // Relies on a fresh WorkContent already holding an environment record, which is edited in
    // place.
    environment.frameCount = frameCount;
    environment.displayMode = package::DisplayModeText(640, 480, 32);
    environment.speed = "20";
    // Background colours are stored with red in the low byte.
    const uint32_t stored =
        (background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16 & 0xFF);
    work.objects->push_back({.id = 0,
                             .name = "back",
                             .data = package::BackgroundColourData(stored),
                             .kind = std::string(package::kBackgroundColourKind)});
    work.objects->push_back({.id = 1,
                             .name = "red",
                             .data = fixture::SolidBmp(160, 120, kWorkRed),
                             .kind = "bmp",
                             .otherData = "GraphicMoveType0,"});
    // The first key line only sets the start; the picture shows from the second on.
    package::KeyCommands show = fixture::Key(1);
    show.show = true;
    show.move = std::pair{0.0, 0.0};
    work.world->push_back(
        {.id = 0, .objectName = "red", .program1 = fixture::VisualScript({fixture::Key(0), show})});
    if (withSound) {
        work.objects->push_back({.id = 2, .name = "tone", .data = ToneWav(), .kind = "wav"});
        package::KeyCommands play = fixture::Key(1);
        // The tone lasts only half a second, so the play command asks for a loop.
        play.loop = true;
        play.media = package::KeyCommands::Media::Play;
        work.world->push_back(
            {.id = 1,
             .objectName = "tone",
             .program1 = package::SoundKeyLine(fixture::Key(0)) + package::SoundKeyLine(play)});
    }
    package::PackageOptions options;
    // Without this the options keep their defaults, and the package gets no program prefix from
    // here.
    if (asProgram) {
        options.programPrefix = package::ScreenSaverProgram();
    }
    return package::EncodeWorkPackage(package::EncodeTableFile(package::WorkTables(work)), {},
                                      options);
}

// A count of zero or less adds no objects, and the package is still encoded with its environment
// record.
velmora::package::Bytes CrowdedWork(int32_t objects) {
    namespace package = velmora::package;
    namespace fixture = velmora::scene::testing;
    package::WorkContent work;
    work.environment->front().displayMode = package::DisplayModeText(640, 480, 32);
    // Encoded once before the loop, since all the objects show the same picture.
    const package::Bytes picture = fixture::SolidBmp(16, 16, kWorkRed);
    for (int32_t i = 0; i < objects; ++i) {
        const std::string name = "p" + std::to_string(i);
        work.objects->push_back({.id = i,
                                 .name = name,
                                 .data = picture,
                                 .kind = "bmp",
                                 .otherData = "GraphicMoveType0,"});
        package::KeyCommands show = fixture::Key(1);
        show.show = true;
        // Spreads the pictures sideways from -300 to 299 and then starts over: object 0 and object
        // 600 both sit at -300, so larger counts stack pictures on the same spots.
        show.move = std::pair{static_cast<double>(i % 600 - 300), 0.0};
        work.world->push_back({.id = i,
                               .objectName = name,
                               .program1 = fixture::VisualScript({fixture::Key(0), show})});
    }
    return package::EncodeWorkPackage(package::EncodeTableFile(package::WorkTables(work)));
}
