/*
 * Renders music strings with RenderTune and measures the interleaved stereo samples to check
 * length, audible span, pitch and loudness. Measure is the only analysis step. Each test passes a
 * tune string and compares the measurements with values worked out from the note commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/desktop/tone.h"

namespace platform::desktop {
namespace {

struct Measured {
    double seconds = 0;    // whole tune
    double sounding = 0;   // from the first to the last sample that is not silent
    double frequency = 0;  // by rising zero crossings over the sounding part
    int peak = 0;
};

// Samples come as left/right pairs, so frames is half the size; each frame also checks that both
// channels match.
Measured Measure(const std::vector<std::int16_t>& samples) {
    Measured m;
    const std::size_t frames = samples.size() / 2;
    m.seconds = static_cast<double>(frames) / kToneSampleRate;
    std::size_t first = frames, last = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const int left = samples[2 * i];
        EXPECT_EQ(left, samples[2 * i + 1]) << "both channels carry the same sound";
        if (left != 0) {
            first = std::min(first, i);
            last = i;
        }
        m.peak = std::max(m.peak, std::abs(left));
        // A rising crossing is a negative sample followed by a non-negative one; one per cycle, so
        // crossings divided by sounding seconds gives hertz.
        if (i > 0 && samples[2 * (i - 1)] < 0 && left >= 0)
            ++crossings;
    }
    // All-silent input leaves first at frames, so sounding and frequency stay 0 and no division by
    // zero happens.
    if (first < frames) {
        m.sounding = static_cast<double>(last - first + 1) / kToneSampleRate;
        m.frequency = crossings / m.sounding;
    }
    return m;
}

TEST(RenderTune, AlertToneIsAQuietEighthNoteC) {
    const Measured m = Measure(RenderTune("V25O2L8C"));
    EXPECT_NEAR(m.seconds, 0.25, 1e-4);
    // Normal articulation sounds 7/8 of the note: 0.25 * 7 / 8 = 0.21875 s.
    EXPECT_NEAR(m.sounding, 0.25 * 7 / 8, 0.002);
    EXPECT_NEAR(m.frequency, 261.63, 4);
    // V25 peaks near a quarter of full scale, 32767 / 4.
    EXPECT_NEAR(m.peak, 32767 / 4, 50);
}

TEST(RenderTune, Pitches) {
    struct Case {
        const char* music;
        double hertz;
    };
    // With no O command, C comes out at 1046.5 Hz, four times O2's C at 261.63.
    for (const Case& c :
         {Case{"O2A", 440}, Case{"O3A", 880}, Case{"O1A", 220}, Case{"O2C#", 277.18},
          Case{"O2D-", 277.18}, Case{"O2C+", 277.18}, Case{"N34", 440}, Case{"O2>A", 880},
          Case{"O3<A", 440}, Case{"o2 a", 440}, Case{"C", 1046.5}}) {
        SCOPED_TRACE(c.music);
        // The L1 prefix makes every note a whole note, so many cycles are counted and the 1%
        // tolerance holds.
        const Measured m = Measure(RenderTune(std::string("L1") + c.music));
        EXPECT_NEAR(m.frequency, c.hertz, c.hertz * 0.01);
    }
}

TEST(RenderTune, LengthsTempoRestsAndArticulation) {
    struct Case {
        const char* music;
        double seconds;
        double sounding;
    };
    // A bare C lasts 0.5 s. CP4 adds a 0.5 s pause, giving 1.0 s that still sounds 0.4375 s. T999
    // is held to 255, so C lasts 0.5 * 120 / 255 s. In L16N0C, N0 rests 0.125 s before a 0.125 s
    // C.
    for (const Case& c :
         {Case{"C", 0.5, 0.4375}, Case{"L2C", 1.0, 0.875}, Case{"C8", 0.25, 0.21875},
          Case{"C8.", 0.375, 0.328}, Case{"T240C", 0.25, 0.21875}, Case{"MLC", 0.5, 0.5},
          Case{"MSC", 0.5, 0.375}, Case{"CP4", 1.0, 0.4375}, Case{"R2C", 1.5, 0.4375},
          Case{"L16N0C", 0.25, 0.109}, Case{"T999C", 0.5 * 120 / 255, 0.5 * 120 / 255 * 7 / 8}}) {
        SCOPED_TRACE(c.music);
        const Measured m = Measure(RenderTune(c.music));
        EXPECT_NEAR(m.seconds, c.seconds, 0.001);
        EXPECT_NEAR(m.sounding, c.sounding, 0.003);
    }
}

TEST(RenderTune, VolumeAndOddInput) {
    EXPECT_EQ(Measure(RenderTune("V0C")).peak, 0);
    EXPECT_NEAR(Measure(RenderTune("V100C")).peak, 32767, 50);
    EXPECT_TRUE(RenderTune("").empty());
    // Characters that are not commands produce no samples at all.
    EXPECT_TRUE(RenderTune("xyz;!").empty());
    // A runaway length is capped rather than filling memory.
    EXPECT_LE(RenderTune("T32L1" + std::string(200, 'C')).size(), 2u * 60 * kToneSampleRate + 2);
}

}  // namespace
}  // namespace platform::desktop
