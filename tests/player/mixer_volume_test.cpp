/*
 * Checks the arithmetic that turns two channel levels into a volume from 0 to 1000 and a balance
 * from -100 to 100, and back. The louder channel carries the volume, and the balance tells how far
 * the other lies below it. The first tests set plain fields without a device; the last ones go
 * through a fixed device, where levels have to be read before use and written before another
 * object sees them.
 */
#include "player/mixer_volume.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

MixerVolume TwoChannels(uint32_t left, uint32_t right, uint32_t maximum = 65535) {
    MixerVolume mixer;
    mixer.mixerCount = 1;
    mixer.channels = 2;
    mixer.maximum = maximum;
    mixer.values = {left, right};
    return mixer;
}

TEST(MixerVolume, DisplayValuesFromChannelValues) {
    struct Case {
        uint32_t left, right;
        int balance, volume;
    };
    const Case cases[] = {
        {32768, 32768, 0, 500},     // 32768 / 65.535 = 500.01
        {65535, 32767, -50, 1000},  // trunc(49.9992 - 100)
        {32767, 65535, 50, 1000},  {0, 0, 0, 0}, {0, 40000, 100, 610}, {40000, 0, -100, 610},
    };
    // {0, 40000} gives 40000 / 65.535 = 610.36, cut to 610, with the balance fully right at 100.
    // Two silent channels give 0 and 0, although there is no louder level to divide by.
    for (const Case& c : cases) {
        const MixerVolume mixer = TwoChannels(c.left, c.right);
        EXPECT_EQ(mixer.BalanceFromValues(), c.balance) << c.left << "," << c.right;
        EXPECT_EQ(mixer.VolumeFromValues(), c.volume) << c.left << "," << c.right;
    }
}

TEST(MixerVolume, ChannelValuesFromVolume) {
    struct Case {
        int volume, balance;
        uint32_t left, right;
    };
    const Case cases[] = {
        {500, -30, 32768, 22937},
        {500, 30, 22937, 32768},
        {1000, 0, 65535, 65535},
        {1500, 0, 65535, 65535},  // clamped to 1000
        {-5, 0, 0, 0},
        {1000, -100, 65535, 0},
        {1000, 250, 0, 65535},  // past the end: the quiet channel stays at 0
    };
    for (const Case& c : cases) {
        MixerVolume mixer = TwoChannels(1, 1);
        mixer.ValuesFromVolume(c.volume, c.balance);
        EXPECT_EQ(mixer.values[0], c.left) << c.volume << "," << c.balance;
        EXPECT_EQ(mixer.values[1], c.right) << c.volume << "," << c.balance;
    }
}

TEST(MixerVolume, BalanceKeepsTheLouderChannel) {
    struct Case {
        uint32_t left, right;
        int balance;
        uint32_t newLeft, newRight;
    };
    const Case cases[] = {
        {40000, 40000, 100, 0, 40000},     {40000, 40000, -100, 40000, 0},
        {30000, 40000, -25, 40000, 30000}, {30000, 40000, 0, 40000, 40000},
        {40000, 10000, 300, 0, 40000},  // clamped to 100
    };
    // For {30000, 40000} and -25 the louder level, 40000, moves to the left and the right gets 75
    // percent of it, 30000.
    for (const Case& c : cases) {
        MixerVolume mixer = TwoChannels(c.left, c.right);
        mixer.ValuesFromBalance(c.balance);
        EXPECT_EQ(mixer.values[0], c.newLeft) << c.balance;
        EXPECT_EQ(mixer.values[1], c.newRight) << c.balance;
    }
}

TEST(MixerVolume, WorksOnlyWithTwoChannelsOfAMixer) {
    auto mono = platform::OpenFixedMixerDevice(1, 1, 65535, {30000});
    MixerVolume one(*mono, 0);
    EXPECT_EQ(one.channels, 1);
    EXPECT_FALSE(one.Usable());
    // With two channels this call would raise the level to the maximum; with one it has to leave
    // the single zero alone.
    one.ValuesFromVolume(1000, 0);
    EXPECT_EQ(one.values, std::vector<uint32_t>{0});
    EXPECT_EQ(one.VolumeFromValues(), 0);

    auto none = platform::OpenFixedMixerDevice(0, 2, 65535, {1, 2});
    MixerVolume absent(*none, 1);
    EXPECT_EQ(absent.mixerCount, 0u);
    EXPECT_EQ(absent.controlId, MixerVolume::kNoControl);
    EXPECT_EQ(absent.channels, -1);
    EXPECT_NE(absent.lastResult, 0u);
    EXPECT_EQ(absent.midiOutCount, 1u);
}

TEST(MixerVolume, ReadsAndWritesTheDevice) {
    auto device = platform::OpenFixedMixerDevice(1, 2, 100, {80, 40});
    MixerVolume mixer(*device, 0);
    ASSERT_TRUE(mixer.Usable());
    mixer.ReadValues();
    EXPECT_EQ(mixer.lastResult, 0u);
    EXPECT_EQ(mixer.VolumeFromValues(), 800);
    EXPECT_EQ(mixer.BalanceFromValues(), -50);
    // Half of the maximum 100 is 50 for the right channel, and balance 20 leaves the left 80
    // percent of that, 40.
    mixer.ValuesFromVolume(500, 20);
    mixer.WriteValues();
    // A second object on the same device shows that the levels reached the device and not just the
    // first object's fields.
    MixerVolume again(*device, 0);
    again.ReadValues();
    EXPECT_EQ(again.values, (std::vector<uint32_t>{40, 50}));
}

}  // namespace
}  // namespace velmora::player
