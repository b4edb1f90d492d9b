// The tone player: a music string ("V25O2L8C") rendered to 16-bit stereo and played through
// OpenAL Soft on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

constexpr int kToneSampleRate = 44100;

// Renders a music string as interleaved 16-bit stereo samples. V volume 0-100, O octave 0-6
// (octave 2 holds the A of 440 Hz), L length 1-64, T tempo 32-255 quarter notes a minute, notes
// A-G with #, + or -, a length and dots after a note, N0-N84 note numbers, P and R rests, < and
// > for the octave, MN/ML/MS articulation (7/8, all, 3/4 of the length). Anything else is
// skipped.
std::vector<std::int16_t> RenderTune(const std::string& music);

// Queues a tune and returns at once; the sound thread opens the default device the first time.
// Without a device every tune stays silent.
void PlayTuneAsync(const std::string& music);
// Stops the sound thread and closes the device (so that a file capture is finished), waiting at
// most `limit` for it.
void StopTones(std::chrono::milliseconds limit);

}  // namespace platform::desktop
