/*
 * Turns a music string into interleaved 16-bit stereo samples and plays them through OpenAL on a
 * detached sound thread. Renderer walks the string with a cursor: commands update its TuneState,
 * notes and rests append samples, and the total is capped at kMaxSeconds. TonePlayer is a
 * process-wide object: Play queues tunes under its mutex and starts the thread on first use. The
 * thread opens the device, takes tunes one at a time, renders each and streams it through a small
 * ring of buffers. Stop sets a flag that ends both the wait for tunes and the streaming loop, then
 * waits a bounded time for the thread to close the device.
 */
#include "platform/desktop/tone.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::desktop {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A tune never renders more than this, so a runaway string cannot eat memory.
constexpr double kMaxSeconds = 60.0;

// Each Renderer starts from these defaults, so one tune's V, O, L, T or M settings never carry
// over into the next tune.
struct TuneState {
    int volume = 100;
    int octave = 4;
    int length = 4;
    int tempo = 120;
    double articulation = 7.0 / 8.0;
};

class Renderer {
  public:
    // Only a reference is kept, so `music` must outlive the Renderer; RenderTune keeps it alive
    // for the whole Run call.
    explicit Renderer(const std::string& music) : music_(music) {}

    // Step always consumes at least one character while the cursor is inside the string, so the
    // loop ends. The move leaves samples_ empty, so Run is meant to be called once.
    std::vector<std::int16_t> Run() {
        while (at_ < music_.size())
            Step();
        return std::move(samples_);
    }

  private:
    // Returns 0 past the end, which the M branch of Step uses to tell that no kind letter follows.
    int Upper(std::size_t i) const {
        return i < music_.size() ? std::toupper(static_cast<unsigned char>(music_[i])) : 0;
    }
    void SkipBlanks() {
        while (at_ < music_.size() && std::isspace(static_cast<unsigned char>(music_[at_])))
            ++at_;
    }
    // A decimal number at the cursor, or `fallback` when there is none.
    int Number(int fallback) {
        SkipBlanks();
        if (at_ >= music_.size() || !std::isdigit(static_cast<unsigned char>(music_[at_])))
            return fallback;
        long value = 0;
        while (at_ < music_.size() && std::isdigit(static_cast<unsigned char>(music_[at_]))) {
            // Saturates at 100000 so a long digit run cannot overflow; callers clamp further, so
            // "T99999999" becomes 100000 and then 255.
            value = std::min(value * 10 + (music_[at_] - '0'), 100000L);
            ++at_;
        }
        return static_cast<int>(value);
    }
    // Each dot adds half of the previous addition: "." gives 1.5 and ".." gives 1.75.
    double Dots() {
        double factor = 1.0, add = 0.5;
        SkipBlanks();
        while (at_ < music_.size() && music_[at_] == '.') {
            factor += add;
            add /= 2;
            ++at_;
        }
        return factor;
    }
    // Length 4 is a quarter note of 60/tempo seconds. For example, L8 at T120 gives 4/8*60/120 =
    // 0.25 s, and with one dot 0.375 s.
    double Seconds(int length, double dots) const {
        return 4.0 / length * 60.0 / state_.tempo * dots;
    }

    void Step() {
        SkipBlanks();
        if (at_ >= music_.size())
            return;
        // Consumes the command letter; a character matching no branch below is dropped this way.
        const int c = Upper(at_++);
        // An accidental can move the semitone outside 0..11: C- gives -1 and B# gives 12, reaching
        // into the neighbouring octave.
        static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
        if (c >= 'A' && c <= 'G') {
            int semitone = kSemitones[c - 'A'];
            SkipBlanks();
            const int accidental = Upper(at_);
            if (accidental == '#' || accidental == '+') {
                ++semitone;
                ++at_;
            } else if (accidental == '-') {
                --semitone;
                ++at_;
            }
            const int length = std::clamp(Number(state_.length), 1, 64);
            // O2 A gives 2*12+9 = 33, the semitone Note plays at 440 Hz.
            Note(state_.octave * 12 + semitone, Seconds(length, Dots()));
        } else if (c == 'N') {
            // Note numbers count from 1, so N1 is semitone 0. N0, or a bare N with no number, is a
            // rest of the current length.
            const int number = std::clamp(Number(0), 0, 84);
            const double seconds = Seconds(state_.length, Dots());
            if (number == 0)
                Silence(seconds);
            else
                Note(number - 1, seconds);
        } else if (c == 'P' || c == 'R') {
            const int length = std::clamp(Number(state_.length), 1, 64);
            Silence(Seconds(length, Dots()));
        } else if (c == 'L') {
            state_.length = std::clamp(Number(state_.length), 1, 64);
        } else if (c == 'O') {
            state_.octave = std::clamp(Number(state_.octave), 0, 6);
        } else if (c == 'T') {
            state_.tempo = std::clamp(Number(state_.tempo), 32, 255);
        } else if (c == 'V') {
            state_.volume = std::clamp(Number(state_.volume), 0, 100);
        } else if (c == '<') {
            state_.octave = std::max(state_.octave - 1, 0);
        } else if (c == '>') {
            state_.octave = std::min(state_.octave + 1, 6);
        } else if (c == 'M') {
            // The character right after M is read without skipping blanks and is consumed whatever
            // it is; only N, L and S change the articulation.
            const int kind = Upper(at_);
            if (kind == 'N')
                state_.articulation = 7.0 / 8.0;
            if (kind == 'L')
                state_.articulation = 1.0;
            if (kind == 'S')
                state_.articulation = 3.0 / 4.0;
            if (kind != 0)
                ++at_;
        }
    }

    // Once rendered_ reaches kMaxSeconds, every later note or rest gets zero frames. For example,
    // 0.25 s gives lround(0.25*44100) = 11025 frames.
    std::size_t Frames(double seconds) const {
        const double left = std::max(0.0, kMaxSeconds - rendered_);
        return static_cast<std::size_t>(std::lround(std::min(seconds, left) * kToneSampleRate));
    }

    // Two zero samples per frame, one for each channel.
    void Silence(double seconds) {
        const std::size_t frames = Frames(seconds);
        rendered_ += static_cast<double>(frames) / kToneSampleRate;
        samples_.insert(samples_.end(), frames * 2, 0);
    }

    // `semitone` counts from C of octave 0; octave 2's A is 440 Hz.
    void Note(int semitone, double seconds) {
        // A semitone of 45 (O3 A) gives 440*2^(12/12) = 880 Hz.
        const double frequency = 440.0 * std::pow(2.0, (semitone - (2 * 12 + 9)) / 12.0);
        const std::size_t total = Frames(seconds);
        // Articulation shortens the sounding part and the rest stays silent. For example, 11025
        // frames at 7/8 gives 9646 sounding frames and 1379 silent ones.
        const auto sounding =
            static_cast<std::size_t>(static_cast<double>(total) * state_.articulation);
        const double amplitude = 32767.0 * state_.volume / 100.0;
        // Short ramps at both ends keep the note from clicking.
        const std::size_t ramp = std::min<std::size_t>(kToneSampleRate / 400, sounding / 2);
        for (std::size_t i = 0; i < sounding; ++i) {
            double gain = 1.0;
            if (i < ramp)
                gain = static_cast<double>(i) / static_cast<double>(ramp);
            // Where both ramps apply, this later assignment wins.
            if (sounding - i <= ramp)
                gain = static_cast<double>(sounding - i) / static_cast<double>(ramp);
            const double t = static_cast<double>(i) / kToneSampleRate;
            // At volume 100 the amplitude is 32767, the int16 maximum, so the rounded value stays
            // in range.
            const auto value = static_cast<std::int16_t>(
                std::lround(amplitude * gain * std::sin(2 * kPi * frequency * t)));
            samples_.push_back(value);
            samples_.push_back(value);
        }
        samples_.insert(samples_.end(), (total - sounding) * 2, 0);
        rendered_ += static_cast<double>(total) / kToneSampleRate;
    }

    const std::string& music_;
    std::size_t at_ = 0;
    TuneState state_;
    double rendered_ = 0;
    std::vector<std::int16_t> samples_;
};

// The sound library's ALSA backend reports a missing sound card on standard error; without a
// device we stay silent, so ALSA's error printer is replaced by one that prints nothing. OpenAL
// loads the same library, so the setting reaches it.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
    // The handle is never closed, so the library stays loaded with the new handler.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;  // kept loaded: OpenAL uses it
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // If the symbol is missing, ALSA's printer is left as it was.
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(QuietAlsa);
}

// The sound thread owns the OpenAL device from opening to closing.
class TonePlayer {
  public:
    static TonePlayer& Instance() {
        static TonePlayer* player = new TonePlayer;  // lives until the process ends
        return *player;
    }

    // Drops the tune once stopping has begun or two tunes already wait. The thread is started
    // under the lock with the first tune already queued. If thread creation fails, started_ stays
    // false and a later Play tries again.
    void Play(const std::string& music) {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        if (tunes_.size() >= kMaxQueued)
            return;
        tunes_.push_back(music);
        if (!started_) {
            try {
                std::thread([this] { Run(); }).detach();
                started_ = true;
            } catch (const std::system_error&) {
                tunes_.clear();  // no sound thread: the tone stays silent, as without a device
                return;
            }
        }
        wake_.notify_all();
    }

    // stopping_ is never cleared, so every later Play is ignored. The wait releases mutex_ so the
    // thread can finish; if no thread was started, this returns at once.
    void Stop(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        if (started_)
            wake_.wait_for(lock, limit, [this] { return finished_; });
    }

  private:
    // Tones asked for faster than they play (a held key at a full field) must not trail on for
    // seconds after the key is let go.
    static constexpr std::size_t kMaxQueued = 2;
    // Four buffers of 2048 frames each queue up to 8192 frames ahead, about 186 ms at 44100 Hz.
    static constexpr int kBuffers = 4;
    static constexpr std::size_t kFramesPerBuffer = 2048;

    // Blocks until a tune arrives or stopping begins; stopping wins even when tunes are still
    // queued.
    bool NextTune(std::string& music) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !tunes_.empty(); });
        if (stopping_)
            return false;
        music = std::move(tunes_.front());
        tunes_.pop_front();
        return true;
    }
    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void Run() {
        SilenceAlsaMessages();
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (context && alcMakeContextCurrent(context)) {
            ALuint source = 0;
            ALuint buffers[kBuffers] = {};
            alGenSources(1, &source);
            alGenBuffers(kBuffers, buffers);
            // Checks the source and buffer generation above in one go.
            if (alGetError() == AL_NO_ERROR) {
                std::string music;
                while (NextTune(music))
                    Stream(source, buffers, RenderTune(music));
                alSourceStop(source);
                // Detaches any buffer from the source before the buffers are deleted.
                alSourcei(source, AL_BUFFER, 0);
                alDeleteSources(1, &source);
                alDeleteBuffers(kBuffers, buffers);
            }
            alcMakeContextCurrent(nullptr);
        } else {
            // No sound device: tunes are taken and dropped without a word.
            std::string music;
            while (NextTune(music)) {
            }
        }
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
        std::lock_guard lock(mutex_);
        // Set under the mutex and announced on wake_, which also wakes a Stop waiting for it.
        finished_ = true;
        wake_.notify_all();
    }

    void Stream(ALuint source, const ALuint* buffers, const std::vector<std::int16_t>& samples) {
        std::size_t next = 0;  // next sample to queue
        auto fill = [&](ALuint buffer) {
            // Counted in samples, at most 4096 per buffer; the last buffer of a tune may be
            // shorter.
            const std::size_t count = std::min(kFramesPerBuffer * 2, samples.size() - next);
            alBufferData(buffer, AL_FORMAT_STEREO16, samples.data() + next,
                         static_cast<ALsizei>(count * sizeof(std::int16_t)), kToneSampleRate);
            alSourceQueueBuffers(source, 1, &buffer);
            next += count;
        };
        int queued = 0;
        for (; queued < kBuffers && next < samples.size(); ++queued)
            fill(buffers[queued]);
        // A tune that renders no samples queues nothing and never starts the source.
        if (queued == 0)
            return;
        alSourcePlay(source);
        // Polls every 10 ms. Stopping is checked on each pass, so StopTones cuts a playing tune
        // short.
        while (!Stopping()) {
            // The state first: once stopped, every queued buffer counts as processed.
            ALint processed = 0, state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(source, 1, &buffer);
                --queued;
                if (next < samples.size()) {
                    fill(buffer);
                    ++queued;
                }
            }
            if (state != AL_PLAYING) {
                // Ends only when the source has stopped with nothing left queued, that is, once
                // every sample has played.
                if (queued == 0)
                    break;
                alSourcePlay(source);  // ran dry before the refill: go on
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        alSourceStop(source);
        ALint left = 0;
        // After the stop every queued buffer counts as processed, so unqueueing them all leaves
        // the source empty for the next tune.
        alGetSourcei(source, AL_BUFFERS_QUEUED, &left);
        while (left-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> tunes_;
    bool started_ = false;
    bool stopping_ = false;
    bool finished_ = false;
};

}  // namespace

// Each call builds a fresh Renderer, so every tune starts from the default TuneState.
std::vector<std::int16_t> RenderTune(const std::string& music) {
    return Renderer(music).Run();
}

void PlayTuneAsync(const std::string& music) {
    TonePlayer::Instance().Play(music);
}

void StopTones(std::chrono::milliseconds limit) {
    TonePlayer::Instance().Stop(limit);
}

}  // namespace platform::desktop
