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


def silence(seconds, rate=RATE):
    return [0.0] * int(seconds * rate)


def scaled(track, gain):
    return [v * gain for v in track]


def ticks(gaps, freq=1800.0):
    """Short clicks, each followed by its gap: a spinning wheel."""
    return join(*[join(sweep(0.02, freq, freq, 40, "square"), silence(gap)) for gap in gaps])


def forest_ambient():
    """Two seconds of soft wind with a few bird calls; loops without a seam (it fades at both ends)."""
    rate, seconds = MUSIC_RATE, 2.0
    wind = noise_burst(seconds, 71, 0.0, 0.02, rate)
    n = len(wind)
    wind = [v * min(1.0, i / (0.25 * rate), (n - i) / (0.25 * rate)) for i, v in enumerate(wind)]
    birds = join(silence(0.3, rate), sweep(0.09, 2600, 3400, 18, "sine", rate), silence(0.05, rate),
                 sweep(0.09, 2700, 3500, 18, "sine", rate), silence(0.8, rate),
                 sweep(0.12, 3300, 2500, 14, "sine", rate))
    return mix(scaled(wind, 0.6), scaled(birds, 0.25)), rate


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

    # Board and boosters.
    write("Stone", mix(noise_burst(0.12, 61, 25, 0.15), sweep(0.12, 140, 70, 22)))
    write("Sticky", mix(sweep(0.18, 210, 130, 10, "triangle"), scaled(noise_burst(0.1, 67, 30, 0.05), 0.4)))
    write("Ice", mix(sweep(0.2, 2400, 2200, 14), sweep(0.2, 3100, 2900, 16), scaled(noise_burst(0.05, 37, 40, 0.9), 0.3)))
    write("Cloud", noise_burst(0.3, 17, 6, 0.04), volume=0.6)
    write("Leaf", mix(noise_burst(0.18, 43, 10, 0.3), scaled(sweep(0.18, 900, 600, 12), 0.3)), volume=0.6)
    write("Void", mix(sweep(0.35, 1200, 100, 3), scaled(noise_burst(0.35, 73, 5, 0.05), 0.5)))
    write("Spike", mix(sweep(0.08, 3000, 1200, 25, "square"), scaled(noise_burst(0.03, 79, 60, 0.9), 0.4)), volume=0.6)
    write("StatusDown", sweep(0.3, 700, 250, 5, "square"), volume=0.6)
    write("Explode", mix(noise_burst(0.5, 23, 6, 0.07), sweep(0.35, 100, 30, 6)))
    write("BombHorizontal", mix(noise_burst(0.35, 13, 9, 0.12), scaled(sweep(0.3, 600, 150, 8, "square"), 0.3)))
    write("ColorBomb", mix(noise_burst(0.4, 19, 7, 0.1), scaled(arpeggio(["C6", "E6", "G6", "C7"], 0.06, 10, "sine"), 0.6)))
    write("LandMine", join(sweep(0.03, 2000, 2000, 0, "square"), silence(0.05),
                           mix(noise_burst(0.35, 41, 8, 0.1), sweep(0.3, 150, 40, 8))))
    write("SmokeBomb", noise_burst(0.6, 59, 4, 0.03))
    write("NuclearBomb", mix(noise_burst(0.8, 47, 4, 0.05), sweep(0.7, 90, 25, 4)))
    write("Scratch", [v * (0.6 + 0.4 * math.sin(i / 90.0)) for i, v in enumerate(noise_burst(0.25, 53, 8, 0.7))],
          volume=0.6)

    # Launcher and skills.
    write("BoostUp", sweep(0.25, 400, 1600, 5, "square"), volume=0.6)
    write("Energy", mix(sweep(0.3, 500, 1500, 4, "triangle"), scaled(sweep(0.3, 1000, 3000, 6, "square"), 0.15)))
    write("Concentrate", sweep(0.5, 200, 600, 2, "triangle", attack=0.15))
    write("Recover", mix(sweep(0.3, 500, 1000, 5), scaled(sweep(0.3, 750, 1500, 5), 0.4)))
    write("Warp", join(sweep(0.15, 300, 1800, 3), sweep(0.15, 1800, 400, 3)))
    write("Absorb", mix(sweep(0.35, 200, 800, 4), scaled(noise_burst(0.35, 83, 5, 0.05), 0.3)))
    write("Release", mix(sweep(0.25, 1400, 300, 6, "triangle"), scaled(noise_burst(0.2, 89, 10, 0.2), 0.3)))

    # Rewards, goals and the gacha.
    write("Buy", arpeggio(["E5", "A5", "C#6"], 0.07, 8, "square"), volume=0.6)
    write("CoinsPopButton", join(sweep(0.05, 1200, 1800, 20, "square"), sweep(0.1, note("E6"), note("E6"), 14, "square")),
          volume=0.6)
    write("Eat", join(sweep(0.06, 300, 200, 20), silence(0.03), sweep(0.06, 320, 210, 20)))
    write("PiggyAbsorb", join(sweep(0.12, 300, 450, 10, "square"), sweep(0.15, 450, 250, 10, "square")), volume=0.6)
    write("ReachedGoal", arpeggio(["G5", "C6", "E6"], 0.08, 7, "sine"))
    write("StarProgressBar", mix(sweep(0.2, 800, 1600, 6), scaled(sweep(0.2, 2400, 3200, 12), 0.3)))
    write("LevelComplete", arpeggio(["C5", "E5", "G5", "E5", "G5"], 0.1) + sweep(0.3, note("C6"), note("C6"), 4))
    write("RouletteStart", ticks([0.09, 0.08, 0.07, 0.06, 0.05, 0.04, 0.04, 0.04]), volume=0.6)
    write("GrassShort", noise_burst(0.2, 31, 12, 0.5), volume=0.6)
    write("GrassLong", noise_burst(0.6, 29, 3, 0.5), volume=0.6)
    samples, rate = forest_ambient()
    write("ForestAmbient", samples, rate, volume=0.5)


if __name__ == "__main__":
    main()
