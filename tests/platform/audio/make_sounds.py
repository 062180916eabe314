#!/usr/bin/env python3
"""Makes the game's stand-in sound clips (16-bit mono WAV) under assets/Sounds/.

Run from the repository root: python3 tests/platform/audio/make_sounds.py
Every clip is made from tones and seeded noise, so a run gives the same files.
"""
import math
import os
import struct
import wave

RATE = 16000        # effects
MUSIC_RATE = 11025  # the music loop
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "..", "assets", "Sounds")


class Noise:
    """A small linear congruential generator: the same noise on every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def note(name):
    """Frequency of a note such as "C5" or "F#4"."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0,
             "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave - 4)) / 12)


def sweep(seconds, f0, f1, decay=6.0, shape="sine", rate=RATE, attack=0.004):
    """A tone gliding from f0 to f1 with a quick attack and an exponential decay."""
    n = int(seconds * rate)
    out, phase = [], 0.0
    for i in range(n):
        t = i / rate
        f = f0 + (f1 - f0) * (i / max(1, n - 1))
        phase += 2 * math.pi * f / rate
        if shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
            v *= 0.5
        elif shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase)
        env = min(1.0, t / attack) * math.exp(-decay * t)
        # Fade the last 5 ms so that no clip ends with a click.
        env *= min(1.0, (n - i) / (0.005 * rate))
        out.append(v * env)
    return out


def noise_burst(seconds, seed, decay=8.0, smooth=0.15, rate=RATE):
    """Low-passed noise with a decay: a thud or an explosion."""
    rng, n, out, last = Noise(seed), int(seconds * rate), [], 0.0
    for i in range(n):
        t = i / rate
        last += smooth * (rng.next() - last)
        env = min(1.0, t / 0.003) * math.exp(-decay * t) * min(1.0, (n - i) / (0.005 * rate))
        out.append(last * env * 3.0)
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def join(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def arpeggio(notes, step, decay=5.0, shape="triangle", rate=RATE):
    return join(*[sweep(step, note(n), note(n), decay, shape, rate) for n in notes])


def music_loop():
    """Four seconds at 120 beats a minute: a bass line and a light melody that loop seamlessly."""
    rate, beat = MUSIC_RATE, 0.5
    bass = join(*[sweep(beat, note(n), note(n), 2.5, "triangle", rate) for n in
                  ["C3", "G2", "A2", "F2", "C3", "G2", "F2", "G2"]])
    melody_notes = ["E5", "G5", "C6", "G5", "A5", "G5", "E5", "D5",
                    "E5", "G5", "A5", "C6", "A5", "G5", "E5", "G5"]
    melody = join(*[sweep(beat / 2, note(n), note(n), 7.0, "sine", rate) for n in melody_notes])
    hats = join(*[noise_burst(beat / 2, 7 + i, 60.0, 0.9, rate) for i in range(16)])
    loop = mix([v * 0.55 for v in bass], [v * 0.35 for v in melody], [v * 0.08 for v in hats])
    total = round(16 * beat / 2 * rate)  # exactly four seconds, so that the loop keeps time
    return (loop + [0.0] * total)[:total], rate


def write(name, samples, rate=RATE, volume=0.8):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = volume / peak
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    print(f"{path}: {len(samples) / rate:.3f} s, {os.path.getsize(path)} bytes")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("Shoot", mix(sweep(0.16, 900, 260, 14, "square"), [v * 0.3 for v in noise_burst(0.05, 3, 40, 0.6)]))
    write("Bubble", sweep(0.09, 380, 1250, 22))
    write("Bump", mix(sweep(0.11, 190, 80, 20), [v * 0.4 for v in noise_burst(0.04, 5, 50, 0.2)]))
    write("Button", sweep(0.045, 1500, 1100, 60, "square"), volume=0.6)
    write("Coin", join(sweep(0.07, note("B5"), note("B5"), 8, "square"),
                       sweep(0.16, note("E6"), note("E6"), 12, "square")), volume=0.6)
    write("PopupOpen", sweep(0.12, 420, 980, 10, "triangle"))
    write("PopupClose", sweep(0.12, 980, 420, 10, "triangle"))
    write("Bomb", mix(noise_burst(0.42, 11, 7, 0.08), sweep(0.3, 120, 40, 8)))
    write("Win", arpeggio(["C5", "E5", "G5", "C6"], 0.12) + sweep(0.18, note("C6"), note("C6"), 6, "triangle"))
    write("Lose", arpeggio(["G4", "F4", "D4"], 0.16, 4) + sweep(0.3, note("B3"), note("A3"), 4, "triangle"))
    write("LevelUp", arpeggio(["G4", "C5", "E5", "G5", "C6"], 0.07, 6, "square"), volume=0.6)
    samples, rate = music_loop()
    write("Bgm", samples, rate, volume=0.7)


if __name__ == "__main__":
    main()
