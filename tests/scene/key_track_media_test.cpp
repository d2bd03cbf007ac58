/*
 * Checks how a key track turns script lines such as play, pause, loop and volume into commands and
 * positions for a sound. Most tests call EvaluateFrame directly and read the pending command,
 * positions, flags and levels off the track. The last one goes through the fixture's Frame, which
 * also hands the command to the player, so the effect shows in the sound's own fields. Time is
 * counted in frames of 100 ms, so expected positions are frame distances times 100.
 */
#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using testing::SceneFixture;

// A sound object whose player is real but holds no stream: the timeline only needs its length,
// and the commands it receives stay visible in its fields.
struct SoundScene : SceneFixture {
    CSceneObject* object = nullptr;
    // The length matters only against the frames a test evaluates: 100000 ms is 1000 frames, long
    // enough that a play started early does not run out by itself in the tests that use it.
    explicit SoundScene(int32_t lengthMs, double msPerFrame = 100)
        : SceneFixture(320, 240, msPerFrame) {
        object = AddObject({.id = 0, .name = "s", .data = {}, .kind = "wav", .otherData = ""});
        // The length has to be set before the move below, which leaves this pointer null;
        // afterwards the sound is reached through object->Sound().
        auto sound = std::make_unique<media::CSound>(silent.services);
        sound->length = lengthMs;
        object->SetContent(std::move(sound));
    }
    CKeyTrack* Track(const std::string& script) { return AddTrack(object, script); }
};

TEST(KeyTrackMedia, PlayPauseAndPlayResumesWhereItPaused) {
    SoundScene scene(100000);
    CKeyTrack* track = scene.Track("key(0)\r\nkey(10,play)\r\nkey(20,pouse)\r\nkey(30,play)\r\n");
    struct Step {
        int frame;
        uint8_t command;
        // A value of -1 means that no position is set, as before the first play, or for the media
        // position while paused.
        int32_t mediaPosition, commandPosition;
        uint32_t flags;
    };
    // The pause at 20 comes 10 frames after the play, so it stores 1000 ms. The play at 30 resumes
    // there by moving the start to 30 - 10 = 20, and frame 35 then gives (35 - 20) * 100 = 1500.
    // The command position keeps the 1000 of the pause after playing resumes.
    const Step steps[] = {
        {5, CKeyTrack::kNoCommand, -1, -1, 0},
        {10, CKeyTrack::kPlay, 0, -1, CKeyTrack::kPlaying},
        {15, CKeyTrack::kPlay, 500, -1, CKeyTrack::kPlaying},
        {25, CKeyTrack::kPause, -1, 1000, CKeyTrack::kPlaying | CKeyTrack::kPaused},
        {30, CKeyTrack::kPlay, 1000, 1000, CKeyTrack::kPlaying},
        {35, CKeyTrack::kPlay, 1500, 1000, CKeyTrack::kPlaying},
    };
    for (const Step& s : steps) {
        track->EvaluateFrame(s.frame, false);
        EXPECT_EQ(track->PendingCommand(), s.command) << s.frame;
        EXPECT_EQ(track->MediaPosition(), s.mediaPosition) << s.frame;
        EXPECT_EQ(track->CommandPosition(), s.commandPosition) << s.frame;
        EXPECT_EQ(track->MediaFlags(), s.flags) << s.frame;
    }
    EXPECT_EQ(track->ShownOrStartFrame(), 20);  // the virtual start moved by the pause
}

TEST(KeyTrackMedia, EndsByItselfOrLoops) {
    // 1000 ms at 100 ms per frame: M = 10.5 frames.
    SoundScene once(1000), looping(1000);
    CKeyTrack* a = once.Track("key(0)\r\nkey(10,play)\r\n");
    CKeyTrack* b = looping.Track("key(0)\r\nkey(10,loop,play)\r\n");
    // Frame 20 is 10 frames after the play and still within M, so the sound plays at its full
    // length. Frame 21 is 11 frames after it, past 10.5, and turns the play into a stop without
    // any stop in the script.
    a->EvaluateFrame(20, false);
    EXPECT_EQ(a->MediaPosition(), 1000);
    EXPECT_EQ(a->PendingCommand(), CKeyTrack::kPlay);
    a->EvaluateFrame(21, false);
    EXPECT_EQ(a->PendingCommand(), CKeyTrack::kStop);
    EXPECT_EQ(a->MediaPosition(), 1000);
    EXPECT_EQ(a->CommandPosition(), 1000);
    EXPECT_EQ(a->MediaFlags(), 0u);
    b->EvaluateFrame(21, false);
    EXPECT_EQ(b->PendingCommand(), CKeyTrack::kPlay);
    EXPECT_EQ(b->MediaPosition(), 100);  // (11 mod 10) frames
    EXPECT_EQ(b->PendingLoopCommand(), 1);
    // A media shorter than half a frame loops at position 0.
    SoundScene tiny(40);
    CKeyTrack* c = tiny.Track("key(0)\r\nkey(1,loop,play)\r\n");
    c->EvaluateFrame(7, false);
    EXPECT_EQ(c->MediaPosition(), 0);
}

TEST(KeyTrackMedia, StopLoopAndLoopstopFollowTheMatchingRules) {
    struct Case {
        const char* line;
        uint8_t command;
        uint8_t loopCommand;
    };
    // The sound plays from frame 1 and the track is read at 6, one frame after the line under
    // test. A loop word takes effect only beside a play or stop on the same line: loop with play
    // gives 1, loopstop with stop gives 2, and either word alone gives 0. A word after the closing
    // bracket is no command.
    const Case cases[] = {
        {"key(5,loopstop,stop)", CKeyTrack::kStop, 2},
        // Still playing from frame 1 when the line holds no stop of its own.
        {"key(5,loopstop)", CKeyTrack::kPlay, 0},
        {"key(5,loop)", CKeyTrack::kPlay, 0},
        {"key(5,loop,play)", CKeyTrack::kPlay, 1},
        {"key(5,stop)", CKeyTrack::kStop, 0},
        {"key(5)stop", CKeyTrack::kPlay, 0},
    };
    for (const Case& c : cases) {
        SoundScene scene(100000);
        CKeyTrack* track = scene.Track(std::string("key(0)\r\nkey(1,play)\r\n") + c.line + "\r\n");
        track->EvaluateFrame(6, false);
        EXPECT_EQ(track->PendingCommand(), c.command) << c.line;
        EXPECT_EQ(track->PendingLoopCommand(), c.loopCommand) << c.line;
        if (c.command == CKeyTrack::kStop) {
            // 600 is the evaluated frame 6 times 100 ms, not the 400 ms between the play line and
            // the stop line.
            EXPECT_EQ(track->CommandPosition(), 600) << c.line;
        }
    }
}

TEST(KeyTrackMedia, VolumeRampTruncatesItsStep) {
    struct Case {
        int32_t from, to;
        std::vector<std::pair<int, int32_t>> frameVolume;
    };
    // Over 1000 frames the steps are 1000 / 1000 = 1, 500 / 1000 = 0 and 2000 / 1000 = 2. With a
    // step of 0 the volume stays at 0 up to frame 1009 and jumps to 500 on the key itself. Balance
    // runs with the opposite sign, which shows that truncation goes toward zero in both
    // directions.
    const Case cases[] = {
        {-1000, 0, {{10, -1000}, {11, -999}, {510, -500}, {1009, -1}, {1010, 0}}},
        {0, 500, {{10, 0}, {500, 0}, {1009, 0}, {1010, 500}}},
        {-3000, -1000, {{10, -3000}, {12, -2996}, {1010, -1000}}},
    };
    for (const Case& c : cases) {
        SoundScene scene(100000);
        char script[160];
        std::snprintf(script, sizeof script,
                      "key(0)\r\nkey(10,play,volume(%d),balance(%d))\r\n"
                      "key(1010,volume(%d),balance(%d))\r\n",
                      c.from, -c.from, c.to, -c.to);
        CKeyTrack* track = scene.Track(script);
        for (auto [frame, volume] : c.frameVolume) {
            track->EvaluateFrame(frame, false);
            EXPECT_EQ(track->Volume(), volume) << c.from << " frame " << frame;
            EXPECT_EQ(track->Balance(), -volume) << c.from << " frame " << frame;
        }
    }
}

TEST(KeyTrackMedia, VolumeRampOverUnevenSpans) {
    struct Case {
        int32_t f0, f1, from, to;
    };
    // None of these spans divides evenly. From 10 to 17 the step is 1000 / 7 = 142, so frame 16
    // has -1000 + 6 * 142 = -148 and the remainder is made up at the key. The loop below therefore
    // stops before f1. The closing key(500) keeps the ramp's target from being the last line.
    const Case cases[] = {{10, 17, -1000, 0}, {3, 16, -2500, -7}, {5, 8, 0, -10000}};
    for (const Case& c : cases) {
        SoundScene scene(100000);
        char script[200];
        std::snprintf(script, sizeof script,
                      "key(0)\r\nkey(%d,play,volume(%d),balance(%d))\r\n"
                      "key(%d,volume(%d),balance(%d))\r\nkey(500)\r\n",
                      c.f0, c.from, c.to, c.f1, c.to, c.from);
        CKeyTrack* track = scene.Track(script);
        for (int32_t a = c.f0; a < c.f1; ++a) {
            track->EvaluateFrame(a, false);
            // The per-frame step is truncated before it is multiplied.
            EXPECT_EQ(track->Volume(), c.from + (c.to - c.from) / (c.f1 - c.f0) * (a - c.f0)) << a;
            EXPECT_EQ(track->Balance(), c.to + (c.from - c.to) / (c.f1 - c.f0) * (a - c.f0)) << a;
        }
    }
}

TEST(KeyTrackMedia, TheStateOfAFrameDoesNotDependOnTheFramesBefore) {
    // The replay of the key lines is taken up from the last frame evaluated; whatever the order
    // of the frames, each must give what a fresh track gives for it alone (the volume and the
    // balance are the exception the rule makes: a line without them keeps the last ones).
    const std::string script =
        "key(0)\r\nkey(3,loop,play,volume(-300))\r\nkey(9,pouse)\r\nkey(14,play)\r\n"
        "key(20,loopstop,volume(-100))\r\nkey(26,stop)\r\nkey(31,play)\r\nkey(40)\r\n";
    // The orders go forward, strictly backward, and back and forth, so a replay has to both
    // continue and start over.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 8, 9, 10, 13, 14, 15, 19, 20, 21, 25, 26, 27, 31, 32, 39, 40, 60},
        {60, 40, 31, 26, 20, 14, 9, 3, 0},
        {14, 3, 26, 9, 31, 20, 40, 0, 15, 27, 10, 60, 8},
    };
    for (const auto& order : orders) {
        SoundScene scene(2000);
        CKeyTrack* track = scene.Track(script);
        for (int frame : order) {
            // The reference needs its own scene for each frame, because evaluating a track changes
            // the state that the next evaluation starts from.
            SoundScene freshScene(2000);
            CKeyTrack* fresh = freshScene.Track(script);
            fresh->EvaluateFrame(frame, false);
            track->EvaluateFrame(frame, false);
            EXPECT_EQ(track->PendingCommand(), fresh->PendingCommand()) << frame;
            EXPECT_EQ(track->PendingLoopCommand(), fresh->PendingLoopCommand()) << frame;
            EXPECT_EQ(track->MediaFlags(), fresh->MediaFlags()) << frame;
            EXPECT_EQ(track->ShownOrStartFrame(), fresh->ShownOrStartFrame()) << frame;
            EXPECT_EQ(track->MediaPosition(), fresh->MediaPosition()) << frame;
            EXPECT_EQ(track->CommandPosition(), fresh->CommandPosition()) << frame;
            EXPECT_EQ(track->PauseFrame(), fresh->PauseFrame()) << frame;
        }
    }
}

TEST(KeyTrackMedia, CommandsReachThePlayer) {
    SoundScene scene(100000);
    scene.Track("key(0)\r\nkey(2,loop,play)\r\nkey(50,loopstop,stop)\r\n");
    media::CSound& sound = *scene.object->Sound();
    scene.Frame(7);
    // Not running: a play command only moves the sound.
    EXPECT_EQ(sound.position, 500);
    EXPECT_EQ(sound.flags & 1, 1);
    // Frame uses the command up, whereas EvaluateFrame alone leaves it pending for the other tests
    // to read.
    EXPECT_EQ(scene.tracks[0]->PendingCommand(), CKeyTrack::kNoCommand);
    scene.Frame(60);
    EXPECT_EQ(sound.flags & 1, 0);
    EXPECT_EQ(scene.tracks[0]->MediaFrame(), 0);  // no stream: its time is 0
}

}  // namespace
}  // namespace velmora::scene
