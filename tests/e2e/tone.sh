#!/usr/bin/env bash
# The alert tone "V25O2L8C" captured through OpenAL Soft's file output and measured with sox:
# about 262 Hz, about 0.22 s of sound (seven eighths of an eighth note at tempo 120), a quarter of
# full volume. Without a sound device the tone is silent, says nothing and does not hold the
# program up.
source "$(dirname "$0")/lib.sh"
start_display

wave_capture "$T/wave.conf" "$T/tone.wav"
ALSOFT_CONF="$T/wave.conf" timeout 20 "$QC_PROBE" tone >"$T/tone.out" 2>&1 || fail "probe: $(cat "$T/tone.out")"
[[ -s $T/tone.wav ]] || fail "no capture"

length=$(sound_stat "$T/tone.wav" "Length (seconds)")
frequency=$(sound_stat "$T/tone.wav" "Rough   frequency")
peak=$(sound_stat "$T/tone.wav" "Maximum amplitude")
echo "sound: $length s, $frequency Hz, peak $peak"
awk -v v="$length" 'BEGIN { exit !(v > 0.20 && v < 0.235) }' || fail "sound lasts $length s"
awk -v v="$frequency" 'BEGIN { exit !(v > 255 && v < 268) }' || fail "frequency $frequency Hz"
awk -v v="$peak" 'BEGIN { exit !(v > 0.2 && v < 0.3) }' || fail "peak amplitude $peak"
[[ $(sox --i -c "$T/tone.wav") == 2 && $(sox --i -r "$T/tone.wav") == 44100 ]] ||
    fail "capture is not stereo at 44100 Hz"

# No device: an ALSA device that does not exist.
cat >"$T/none.conf" <<CONF
[general]
drivers = alsa
[alsa]
device = no-such-device
CONF
started=$(date +%s%N)
ALSOFT_CONF="$T/none.conf" timeout 20 "$QC_PROBE" tone >"$T/none.out" 2>&1 || fail "probe without a device failed"
elapsed=$((($(date +%s%N) - started) / 1000000))
[[ ! -s $T/none.out ]] || fail "messages without a device: $(cat "$T/none.out")"
# The probe waits 1.5 s itself; a device open that hung would hold it far longer.
((elapsed < 8000)) || fail "without a device the probe took $elapsed ms"
echo "tone: ok"
