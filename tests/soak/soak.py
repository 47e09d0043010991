#!/usr/bin/python3
"""Soak test of vorn-ulmar: bad input and bad moments must cost nothing.

For --seconds, against a simulated product whose controller has a timing-out
and a failing page:
  * several client processes send a mix of valid requests of every action and
    garbage (random bytes, NUL bytes, 3-character, oversized and multi-part
    requests, unknown words); every request must get exactly one reply,
    except those above the daemon's zmq-max-request, which the socket refuses
    by design (counted apart, and serving must go on);
  * SIGHUP arrives every 100 ms;
  * a power client changes the UPower thresholds all along while a reader
    checks that the UPower file is always complete and parseable;
  * a second daemon on its own root is killed with SIGKILL in the middle of
    threshold rewrites, several times, and restarted; after each kill its
    UPower file must be complete and parseable.
Reports requests, replies, signals, kills, file checks and resident memory,
and exits non-zero on any loss, crash or bad file.

    tests/soak/soak.py --build build --seconds 120
"""

import argparse
import json
import multiprocessing as mp
import os
import random
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path

import zmq

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import conftest  # noqa: E402  (the e2e harness: root builder, daemon runner)

UPOWER = "etc/UPower/UPower.conf"
MAX_REQUEST = 65536
REPLY_TIMEOUT_MS = 30000  # a timing-out page costs about a second per request
THRESHOLD_KEYS = ("PercentageLow", "PercentageCritical", "PercentageAction", "CriticalPowerAction")

ACTIONS = {
    "computer/query": ["SerialNumber", "ProductName", "PlatformName", "AdaptorStatus", "SDKVersion",
                       "ECVersion", "BIOSVersion", "BIOSBuildDate", "GetTemperature1", "PowerSupplyModel",
                       "PowerSupplyVout", "UlmarVersion", "GetDeviceType", "GetPowerSync",
                       "GetFarselLedMode", "SetFarselLedMode/1"],
    "battery/query": ["ManufactureDate", "DesignCapacity", "DesignVoltage", "Cyclecount",
                      "FullChargeCapacity", "RemainPercent", "RemainingCapacity", "Current", "Voltage",
                      "Cell1V", "Cell2V", "Cell3V", "Cell4V", "Temperature", "Status", "Protection",
                      "RemainPercent/1", "Status/1"],
    "computer/control": ["Brightness/80", "Brightness/20", "Touch/1", "Touch/0", "Speaker/1", "Speaker/0",
                         "ReadingLight/1", "BackLight/1", "BackLight/0"],
    "linux/query": ["CpuUsage", "DiskRead", "DiskWrite", "DiskLifespan", "NetworkSend", "NetworkReceive",
                    "IP", "WLANSSID", "WLANSignal", "Account", "HostName"],
    "linux/control": ["SendMessage/soak message", "PowerOff/5"],
    "ulmar/cache": ["Push/soak text", "Pop"],
}


def faulty_profile(path):
    """The default product's controller with a page that never finishes and
    one that fails."""
    profile = json.loads((REPO / "sim" / "arvel3s.json").read_text())
    profile["faults"] = [
        {"command": "0xB1", "sub": "0x05", "mode": "timeout"},   # battery 0, one value
        {"command": "0xB1", "sub": "0x06", "mode": "fail"},
        {"command": "0xA2", "sub": "0x01", "mode": "busy", "reads": 20},
    ]
    path.write_text(json.dumps(profile))
    return path


def stand_ins(directory):
    """systemctl, shutdown, notify-send and last that do nothing, first on
    PATH: the soak must never reach the real programs."""
    bin_dir = directory / "bin"
    bin_dir.mkdir()
    for name in ("systemctl", "shutdown", "notify-send", "last"):
        script = bin_dir / name
        script.write_text("#!/bin/sh\n" + ("echo 'soak pts/0'\n" if name == "last" else "") + "exit 0\n")
        script.chmod(0o755)
    path = f"{bin_dir}:/usr/bin:/bin"
    for name in ("systemctl", "shutdown"):
        if shutil.which(name, path=path) != str(bin_dir / name):
            raise SystemExit(f"stand-in {name} is not first on PATH")
    return path


def garbage(rng):
    kind = rng.randrange(8)
    if kind == 0:
        return "random bytes", rng.randbytes(rng.randrange(1, 200))
    if kind == 1:
        return "NUL bytes", b"\0" * rng.randrange(1, 64)
    if kind == 2:
        return "3 characters", bytes(rng.choice(b"abc/#[\0") for _ in range(3))
    if kind == 3:
        return "oversized", b"ulmar/cache/Push/" + b"x" * rng.randrange(10000, MAX_REQUEST - 100)
    if kind == 4:
        return "too large", b"computer/query/SerialNumber/" + b"y" * (MAX_REQUEST + rng.randrange(1, 5000))
    if kind == 5:
        return "multi-part", [b"computer/query/SerialNumber", rng.randbytes(rng.randrange(0, 30)), b"more"]
    if kind == 6:
        return "unknown words", rng.choice([b"computer/query/Serialnumber", b"printer/query/Status",
                                            b"battery/delete/RemainPercent", b"ulmar/cache/Peek",
                                            b"linux//query//", b"#computer/query/ProductName"])
    return "empty", b""


def valid(rng):
    action = rng.choice(list(ACTIONS))
    return action, f"{action}/{rng.choice(ACTIONS[action])}".encode()


def client(index, endpoint, seconds, results):
    """Sends requests until the time is up; one fresh REQ socket per lost
    reply so that one loss does not hide the rest."""
    rng = random.Random(1000 + index)
    context = zmq.Context()
    counts = {"sent": 0, "replies": 0, "refused": 0, "lost": 0, "kinds": {}}
    deadline = time.monotonic() + seconds

    def open_socket():
        sock = context.socket(zmq.REQ)
        sock.setsockopt(zmq.LINGER, 0)
        sock.setsockopt(zmq.RCVTIMEO, REPLY_TIMEOUT_MS)
        sock.connect(endpoint)
        return sock

    sock = open_socket()
    while time.monotonic() < deadline:
        kind, message = garbage(rng) if rng.random() < 0.4 else valid(rng)
        counts["kinds"][kind] = counts["kinds"].get(kind, 0) + 1
        refused = kind == "too large"
        if refused:
            # Refused by the socket: the connection drops, no reply comes.
            probe = context.socket(zmq.REQ)
            probe.setsockopt(zmq.LINGER, 0)
            probe.setsockopt(zmq.RCVTIMEO, 300)
            probe.connect(endpoint)
            probe.send(message)
            try:
                probe.recv()
                counts["unexpected reply to a refused request"] = 1
            except zmq.Again:
                counts["refused"] += 1
            probe.close()
            continue
        counts["sent"] += 1
        if isinstance(message, list):
            sock.send_multipart(message)
        else:
            sock.send(message)
        try:
            sock.recv()
            counts["replies"] += 1
        except zmq.Again:
            counts["lost"] += 1
            sock.close()
            sock = open_socket()
    sock.close()
    context.term()
    results.put((f"client {index}", counts))


def read_upower(path):
    """The problems of one look at the UPower file: it must hold every line
    of the original in place, every threshold a number (or an action word)."""
    try:
        text = path.read_text()
    except FileNotFoundError:
        return "missing"
    if not text.endswith("\n"):
        return "no final line break (incomplete)"
    seen = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if key in THRESHOLD_KEYS:
            if key in seen:
                return f"{key} twice"
            seen[key] = value
            if key != "CriticalPowerAction" and not value.strip().lstrip("-").isdigit():
                return f"{key} is not a number: {value!r}"
    if set(seen) != set(THRESHOLD_KEYS):
        return f"keys missing: {sorted(set(THRESHOLD_KEYS) - set(seen))}"
    return None


def upower_reader(path, seconds, results, original_lines):
    checks = 0
    problems = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        problem = read_upower(path)
        if problem is None:
            lines = path.read_text().splitlines()
            if len(lines) != original_lines:
                problem = f"{len(lines)} lines instead of {original_lines}"
        checks += 1
        if problem:
            problems.append(problem)
        time.sleep(0.002)
    results.put(("upower reader", {"checks": checks, "problems": problems[:10], "bad": len(problems)}))


def power_client(endpoint, seconds, results):
    rng = random.Random(7)
    context = zmq.Context()
    sock = context.socket(zmq.REQ)
    sock.setsockopt(zmq.LINGER, 0)
    sock.setsockopt(zmq.RCVTIMEO, REPLY_TIMEOUT_MS)
    sock.connect(endpoint)
    counts = {"sent": 0, "replies": 0, "lost": 0}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if rng.random() < 0.5:
            message = f"linux/control/LowComputerPower/{rng.randrange(10, 40)}"
        else:
            message = f"linux/control/CriticalComputerPower/{rng.randrange(2, 9)}"
        counts["sent"] += 1
        sock.send(message.encode())
        try:
            sock.recv()
            counts["replies"] += 1
        except zmq.Again:
            counts["lost"] += 1
            sock.close()
            sock = context.socket(zmq.REQ)
            sock.setsockopt(zmq.LINGER, 0)
            sock.setsockopt(zmq.RCVTIMEO, REPLY_TIMEOUT_MS)
            sock.connect(endpoint)
    sock.close()
    context.term()
    results.put(("power client", counts))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Soak:
    def __init__(self, build, work, path_env):
        self.build = build
        self.work = work
        self.env = dict(os.environ, PATH=path_env)
        self.env.pop("VORN_ULMAR_EC", None)
        self.env.pop("VORN_ULMAR_ROOT", None)
        self.profile = faulty_profile(work / "controller.json")

    def start(self, name, root=None):
        directory = self.work / name
        directory.mkdir(exist_ok=True)
        if root is None:
            root = conftest.build_root(directory / "root", REPO / "sim" / "arvel3s.json")
        port = conftest.free_port()
        config = directory / "vorn-ulmar.conf"
        # The event sampler runs all along, on a port of its own.
        event_port = conftest.free_port()
        config.write_text(f"zmq-port={port}\nzmq-max-request={MAX_REQUEST}\nzmq-event-port={event_port}\n")
        env = dict(self.env, VORN_ULMAR_ROOT=str(root), VORN_ULMAR_EC=str(self.profile))
        daemon = conftest.Daemon(["-c", str(config)], env, port, root, config, event_port)
        if not daemon.wait_ready(timeout=30):
            raise SystemExit(f"{name}: daemon did not start: {daemon.stdout} {daemon.stderr}")
        return daemon


def kill_loop(soak, seconds, kills_wanted):
    """Rewrites thresholds on a daemon of its own and kills it with SIGKILL
    right after a rewrite request went out, then restarts it on the same
    root; its file is checked after every kill."""
    rng = random.Random(99)
    daemon = soak.start("killed")
    root = daemon.root
    path = Path(root) / UPOWER
    original_lines = len(path.read_text().splitlines())
    kills, checks, problems, restarts = 0, 0, [], 0
    interval = seconds / (kills_wanted + 1)
    next_kill = time.monotonic() + interval
    deadline = time.monotonic() + seconds
    context = zmq.Context()
    while time.monotonic() < deadline or kills < kills_wanted:
        sock = context.socket(zmq.REQ)
        sock.setsockopt(zmq.LINGER, 0)
        sock.setsockopt(zmq.RCVTIMEO, 2000)
        sock.connect(daemon.endpoint)
        value = rng.randrange(10, 40)
        sock.send(f"linux/control/LowComputerPower/{value}".encode())
        if time.monotonic() >= next_kill:
            time.sleep(rng.uniform(0, 0.004))  # somewhere inside the rewrite
            daemon.proc.send_signal(signal.SIGKILL)
            daemon.proc.wait(timeout=10)
            kills += 1
            next_kill = time.monotonic() + interval
            problem = read_upower(path)
            if problem is None and len(path.read_text().splitlines()) != original_lines:
                problem = "line count changed"
            checks += 1
            if problem:
                problems.append(f"after kill {kills}: {problem}")
            sock.close()
            daemon.wait(timeout=5)
            daemon = soak.start("killed", root=root)
            restarts += 1
            continue
        try:
            sock.recv()
        except zmq.Again:
            problems.append("no reply from the daemon before it was killed")
        sock.close()
    leftovers = sorted(p.name for p in path.parent.iterdir() if p.name.startswith("UPower.conf."))
    daemon.stop()
    context.term()
    return {"kills": kills, "restarts": restarts, "checks": checks, "problems": problems,
            "temporary files left by killed rewrites": len(leftovers)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"))
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--clients", type=int, default=4)
    parser.add_argument("--kills", type=int, default=5)
    args = parser.parse_args()

    conftest.BUILD = Path(args.build)
    conftest.DAEMON = conftest.BUILD / "vorn-ulmar"
    if not conftest.DAEMON.exists():
        raise SystemExit(f"no daemon at {conftest.DAEMON}: build first")

    work = Path(tempfile.mkdtemp(prefix="vorn-soak-"))
    ok = True
    try:
        soak = Soak(conftest.BUILD, work, stand_ins(work))
        daemon = soak.start("main")
        pid = daemon.proc.pid
        upower = Path(daemon.root) / UPOWER
        original_lines = len(upower.read_text().splitlines())
        # Let the monitors start before the first memory figure.
        conftest.request(daemon.endpoint, "linux/query/CpuUsage", timeout_ms=REPLY_TIMEOUT_MS)
        rss_start = rss_kib(pid)

        results = mp.Queue()
        workers = [mp.Process(target=client, args=(i, daemon.endpoint, args.seconds, results))
                   for i in range(args.clients)]
        workers.append(mp.Process(target=power_client, args=(daemon.endpoint, args.seconds, results)))
        workers.append(mp.Process(target=upower_reader,
                                  args=(upower, args.seconds, results, original_lines)))
        for worker in workers:
            worker.start()

        killer = mp.Queue()
        kill_worker = mp.Process(target=lambda q: q.put(kill_loop(soak, args.seconds, args.kills)),
                                 args=(killer,))
        kill_worker.start()

        hups = 0
        deadline = time.monotonic() + args.seconds
        while time.monotonic() < deadline:
            if daemon.proc.poll() is not None:
                break
            daemon.signal(signal.SIGHUP)
            hups += 1
            time.sleep(0.1)

        reports = dict(results.get(timeout=args.seconds + 120) for _ in workers)
        for worker in workers:
            worker.join(timeout=30)
        kill_report = killer.get(timeout=args.seconds + 300)
        kill_worker.join(timeout=30)

        alive = daemon.proc.poll() is None
        rss_end = rss_kib(pid) if alive else 0
        code = daemon.stop() if alive else daemon.proc.returncode

        print(f"soak: {args.seconds:.0f} s, {args.clients} clients, SIGHUP sent {hups} times")
        total_sent = total_replies = 0
        for name, counts in sorted(reports.items()):
            if "sent" in counts:
                total_sent += counts["sent"]
                total_replies += counts["replies"]
                extra = f", refused above the size limit {counts['refused']}" if "refused" in counts else ""
                print(f"  {name}: requests {counts['sent']}, replies {counts['replies']}{extra}")
                if counts["sent"] != counts["replies"] or counts.get("unexpected reply to a refused request"):
                    ok = False
        reader = reports["upower reader"]
        print(f"  UPower file checks passed: {reader['checks'] - reader['bad']} of {reader['checks']}")
        if reader["bad"]:
            ok = False
            print(f"  UPower file problems: {reader['problems']}")
        print(f"  total: requests {total_sent}, replies {total_replies}")
        print(f"  resident memory: start {rss_start} KiB, end {rss_end} KiB, growth {rss_end - rss_start} KiB")
        print(f"  killed daemon: SIGKILL {kill_report['kills']} times, restarted {kill_report['restarts']}, "
              f"file checks after kills {kill_report['checks'] - len(kill_report['problems'])} of "
              f"{kill_report['checks']}, temporary files left by killed rewrites "
              f"{kill_report['temporary files left by killed rewrites']}")
        if kill_report["problems"]:
            ok = False
            print(f"  killed daemon problems: {kill_report['problems'][:10]}")
        if not alive or code != 0:
            ok = False
            print(f"  daemon ended on its own or stopped badly (status {code}): {daemon.stderr[-2000:]}")
        if kill_report["kills"] < args.kills:
            ok = False
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("soak: " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
