#!/usr/bin/env bash
# Starts the game in a window on a private X server (Xvfb) on each of a few screens and reports,
# for each: the time from start to a window on screen, the resident memory and the CPU over ten
# idle seconds. Frozen Bubble (Debian package frozen-bubble) is measured the same way in the same
# run, on its own title screen, as a peer; the runs alternate and each screen's medians are given
# as ratios to the peer's.
#
# The screens: the boot scene (the title), the level list, the game screen with the aim held after
# a shot, the game screen playing by itself (--autoplay 0), the animals, and the gacha demo twice:
# during its scripted ten-draw reveal, and once the reveal is over (its grid of results).
#
#   bash bench/window_idle.sh [ROUNDS]      (default 3; GAME=path/to/pellmora to pick a build,
#                                           XVFB_SCREEN=WxH the screen, IDLE_SECONDS the idle time)
#
# Needs a release build (cmake --preset release && cmake --build --preset release). Installs
# Xvfb, xwininfo and frozen-bubble with apt-get when they are missing (as root, or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
game="${GAME:-build/release/app/pellmora}"
idle_seconds="${IDLE_SECONDS:-10}"
[ -x "$game" ] || { echo "window_idle: no game at $game (build the release preset first)" >&2; exit 1; }

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xwininfo >/dev/null || need+=(x11-utils)
[ -x /usr/games/frozen-bubble ] || need+=(frozen-bubble)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}" >/dev/null
fi

python3 - "$rounds" "$game" "$idle_seconds" <<'EOF'
import os, re, signal, statistics, subprocess, sys, tempfile, time

rounds, game, idle = int(sys.argv[1]), os.path.abspath(sys.argv[2]), float(sys.argv[3])
tick = os.sysconf("SC_CLK_TCK")

def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", os.environ.get("XVFB_SCREEN", "1280x1024") + "x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        c = os.read(r, 1)
        if not c:
            break
        number += c
    os.close(r)
    return proc, ":" + number.decode().strip()

def tree(pid):
    """The process and its descendants."""
    kids = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                kids.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += kids.get(p, [])
    return out

def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total

def status(pids, key):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                m = re.search(rf"^{key}:\s+(\d+)", f.read(), re.M)
            total += int(m.group(1)) if m else 0
        except OSError:
            pass
    return total

def viewable_window(display):
    """True once a top-level window of some size is mapped."""
    env = dict(os.environ, DISPLAY=display)
    out = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    for wid in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M):
        info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True).stdout
        size = re.search(r"Width: (\d+)\s+Height: (\d+)", info, re.S)
        if "IsViewable" in info and size and int(size.group(1)) > 100 and int(size.group(2)) > 100:
            return True
    return False

def measure(name, argv, display, env_extra, settle):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", **env_extra)
    env.pop("PELLMORA_HEADLESS", None)
    env.pop("SDL_VIDEODRIVER", None)
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    shown = None
    while time.monotonic() - t0 < 30:
        if viewable_window(display):
            shown = time.monotonic() - t0
            break
        if proc.poll() is not None:
            break
        time.sleep(0.005)
    result = None
    if shown is not None:
        time.sleep(settle)  # start-up settles (title animations begin)
        pids = tree(proc.pid)
        c0, w0 = cpu_ticks(pids), time.monotonic()
        time.sleep(idle)
        pids = tree(proc.pid)
        c1, w1 = cpu_ticks(pids), time.monotonic()
        result = {"window_s": shown, "cpu_pct": 100.0 * (c1 - c0) / tick / (w1 - w0),
                  "rss_mb": status(pids, "VmRSS") / 1024.0, "threads": status(pids, "Threads")}
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
    if result is None:
        print(f"window_idle: {name} showed no window", file=sys.stderr)
    return result

data = tempfile.mkdtemp(prefix="pellmora_idle_")
peer = "Frozen Bubble"
# name, options, seconds from the window to the measure
screens = [("Boot", [], 2), ("LevelScreen", ["--scene", "LevelScreen"], 2),
           ("GameScreen aim held", ["--scene", "GameScreen", "--autoplay", "1"], 2),
           ("GameScreen autoplay 0", ["--scene", "GameScreen", "--autoplay", "0"], 2),
           ("CharacterScreen", ["--scene", "CharacterScreen"], 2),
           ("GachaDemo reveal", ["--scene", "GachaDemo"], 2),
           ("GachaDemo", ["--scene", "GachaDemo"], 26)]
games = [(peer, ["/usr/games/frozen-bubble"], {"HOME": data}, 2)]
games += [(name, [game] + args, {"PELLMORA_DATA_DIR": data}, settle) for name, args, settle in screens]
results = {name: [] for name, _, _, _ in games}
server, display = start_xvfb()
try:
    for r in range(rounds):
        for name, argv, extra, settle in (games if r % 2 == 0 else games[::-1]):
            res = measure(name, argv, display, extra, settle)
            if res:
                results[name].append(res)
                print(f"round {r + 1} {name:22s} window {res['window_s']:.3f} s  cpu {res['cpu_pct']:6.1f} %  "
                      f"rss {res['rss_mb']:6.1f} MB  threads {res['threads']}", flush=True)
finally:
    server.terminate()
    server.wait()

keys = [("window_s", "to window (s)", "{:.3f}"), ("rss_mb", "resident (MB)", "{:.1f}"),
        ("cpu_pct", "idle CPU (%)", "{:.1f}"), ("threads", "threads", "{:.0f}")]
med = {name: {k: statistics.median(x[k] for x in rs) for k, _, _ in keys} for name, rs in results.items() if rs}
print(f"\nmedians of {rounds} rounds, {idle:.0f} idle seconds each, Xvfb " + os.environ.get("XVFB_SCREEN", "1280x1024"))
print("ratio: the screen's figure over the peer's in this run")
head = f"{'':24s}" + "".join(f"{label:>16s}" for _, label, _ in keys[:3]) + f"{'threads':>9s}"
print(head + f"{'window ratio':>14s}{'rss ratio':>11s}{'cpu ratio':>11s}")
base = med.get(peer, {})
for name, _, _, _ in games:
    m = med.get(name)
    if m is None:
        print(f"{name:24s}  no window")
        continue
    row = f"{name:24s}" + "".join(f"{fmt.format(m[k]):>16s}" for k, _, fmt in keys[:3]) + f"{m['threads']:>9.0f}"
    if name != peer:
        for k, width in (("window_s", 14), ("rss_mb", 11), ("cpu_pct", 11)):
            row += f"{(m[k] / base[k]) if base.get(k) else float('nan'):>{width}.2f}"
    print(row)
EOF
