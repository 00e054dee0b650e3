#!/usr/bin/env bash
# Regenerates the game's sound clips in Assets/Audio: mono 22050 Hz 16-bit WAV.
# Needs espeak-ng and sox (Debian packages of the same names). Output is repeatable:
# sox runs with a fixed random seed and without dither.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/Assets/Audio"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

fmt=(-r 22050 -c 1 -b 16 -e signed-integer)

# Countdown words: spoken, leading and trailing silence cut, a short fade against clicks.
speak() {  # speak NAME TEXT
  espeak-ng -v en-us -s 140 -p 45 -a 180 -w "$tmp/$1.wav" "$2"
  sox -R -D "$tmp/$1.wav" "${fmt[@]}" "$tmp/$1-cut.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
  sox -R -D "$tmp/$1-cut.wav" "$out/$1.wav" fade t 0.005 -0 0.03 norm -1
}
speak three "three"
speak two "two"
speak one "one"
speak go "go!"

# Crowd cheer: three bands of noise with different flutter, swelling in and dying out.
sox -R -D -n "${fmt[@]}" "$tmp/c1.wav" synth 1.8 pinknoise band 900 600 tremolo 7.3 45
sox -R -D -n "${fmt[@]}" "$tmp/c2.wav" synth 1.8 pinknoise band 1800 900 tremolo 11.1 55
sox -R -D -n "${fmt[@]}" "$tmp/c3.wav" synth 1.8 brownnoise band 400 300 tremolo 4.7 30
sox -R -D -m "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c3.wav" "${fmt[@]}" "$out/crowd.wav" \
  fade q 0.25 1.8 0.9 norm -2

# Button click: a very short, quickly damped tone.
sox -R -D -n "${fmt[@]}" "$out/click.wav" synth 0.04 sine 1800 fade l 0 0.04 0.038 norm -3

# Engine loop: 30 whole cycles of a low buzz (60 Hz for 0.5 s) so it loops without a seam.
sox -R -D -n "${fmt[@]}" "$out/engine_loop.wav" \
  synth 0.5 sawtooth 60 synth 0.5 square amod 120 lowpass 700 norm -3

ls -l "$out"/*.wav
