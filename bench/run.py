#!/usr/bin/python3
"""Runs the daemon on a simulated product next to the bare ZeroMQ echo server
and prints one table: throughput and latency of each request against the echo
baseline measured side by side, system calls per request, resident memory
across a million requests, idle CPU time with the monitors running, the time
to the first answer, the cost of the caller check, and the cost of events:
request throughput with the event sampler running against events off, the
idle CPU of the sampler, and the delay of a request while the sampler waits
on a page that times out.

It reports; it judges nothing. Ratios are the point: the machines are shared
and absolute numbers move from run to run, pairs measured back to back don't.
"""

import argparse
import datetime
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
PYTHON = "/usr/bin/python3"

# (label, request, load's expectation options). Learned replies are asked
# once, untimed, then required of every timed reply.
CACHE_TEXT = "bench"
REQUESTS = [
    ("ulmar/cache/Pop", "ulmar/cache/Pop", ["--expect", CACHE_TEXT]),
    ("computer/query/UlmarVersion", "computer/query/UlmarVersion", ["--expect-learned"]),
    ("battery/query/RemainPercent", "battery/query/RemainPercent", ["--expect-learned"]),
    ("linux/query/CpuUsage", "linux/query/CpuUsage", ["--expect-number"]),
    ("unknown word", "computer/query/NoSuchWord", ["--expect", ""]),
]
ECHO_REPLY = "ok"
# The cost of working out who asks: the same daemon with the caller check on
# (the default control group: every control is attributed to its user, here
# root) and off ("control-group=*": nobody is looked up). A query never looks.
CHECKED = [
    ("computer/control/Brightness/80", "computer/control/Brightness/80", ["--expect", "ok"]),
    ("computer/query/UlmarVersion", "computer/query/UlmarVersion", ["--expect-learned"]),
]
CLIENTS = [1, 4]


class Setup:
    """One way of running the daemon, measured as its own group of rows: a
    log file or not, extra configuration lines and extra environment. Values
    may name "{free_port}" (a fresh free port) or "{work}" (the benchmark's
    scratch directory)."""

    def __init__(self, label, log=False, config=(), env=None):
        self.label = label
        self.log = log
        self.config = list(config)
        self.env = dict(env or {})


EVENTS_ON = "zmq-event-port={free_port}"
EVENTS_OFF = "zmq-event-port=0"
CHECKS_OFF = "control-group=*"
# The daemon as it is packaged (event sampler at its default interval, caller
# checks on), and each of the two alone, so that their cost shows; then with
# a log file.
DEFAULT_SETUPS = [
    Setup("events off, checks off", config=[EVENTS_OFF, CHECKS_OFF]),
    Setup("sampler running", config=[EVENTS_ON, CHECKS_OFF]),
    Setup("caller checks on", config=[EVENTS_OFF]),
    Setup("sampler + checks", config=[EVENTS_ON]),
    Setup("sampler + checks, -l info", log=True, config=[EVENTS_ON]),
]
PACKAGED = DEFAULT_SETUPS[3]
CHECK_MODES = [("on", Setup("on", config=[EVENTS_OFF])), ("off", Setup("off", config=[EVENTS_OFF, CHECKS_OFF]))]


def parse_setup(words):
    """--setup LABEL [KEY=VALUE | env:NAME=VALUE | log] ..."""
    label, *items = words
    setup = Setup(label)
    for item in items:
        if item == "log":
            setup.log = True
        elif item.startswith("env:") and "=" in item:
            name, value = item[4:].split("=", 1)
            setup.env[name] = value
        elif "=" in item:
            setup.config.append(item)
        else:
            raise SystemExit(f"--setup {label}: {item!r} is neither KEY=VALUE, env:NAME=VALUE nor log")
    return setup


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(proc, port, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"server ended with {proc.returncode} before listening on {port}")
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.settimeout(0.2)
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.01)
    raise RuntimeError(f"nothing listening on {port}")


def load_avg():
    return "%.2f %.2f %.2f" % os.getloadavg()


class Bench:
    def __init__(self, args):
        self.build = Path(args.build).resolve()
        self.daemon_bin = self.build / "vorn-ulmar"
        self.echo_bin = self.build / "bench" / "echo"
        self.load_bin = self.build / "bench" / "load"
        self.args = args
        self.work = Path(tempfile.mkdtemp(prefix="vorn-bench-"))
        self.profile = REPO / "sim" / f"{args.product}.json"
        self.root = self.work / "root"
        subprocess.run([PYTHON, str(REPO / "tools" / "sim-root"), "--profile", str(self.profile),
                        "--out", str(self.root)], check=True, stdout=subprocess.DEVNULL)
        self.env = dict(os.environ, VORN_ULMAR_ROOT=str(self.root), VORN_ULMAR_EC=str(self.profile))
        self.procs = []
        self.loads = [("start", load_avg())]
        self.cpus = parse_cpus(args.cpus) if args.cpus else None
        self.setups = ([] if args.only_setups else list(DEFAULT_SETUPS)) + [parse_setup(w) for w in args.setup]

    # -- servers -------------------------------------------------------------

    def expand(self, text):
        return text.replace("{work}", str(self.work)).replace("{free_port}", str(free_port()))

    def daemon_command(self, port, setup):
        config = self.work / f"conf-{port}"
        lines = [f"zmq-port={port}"] + [self.expand(line) for line in setup.config]
        config.write_text("".join(line + "\n" for line in lines))
        command = [str(self.daemon_bin), "-c", str(config)]
        if setup.log:
            command += ["-l", str(self.work / f"log-{port}.txt")]
        return command

    def daemon_env(self, setup):
        return dict(self.env, **{name: self.expand(value) for name, value in setup.env.items()})

    def pin(self):
        if self.cpus:
            os.sched_setaffinity(0, self.cpus)

    def spawn(self, command, env=None):
        proc = subprocess.Popen(command, env=env or self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, preexec_fn=self.pin)
        self.procs.append(proc)
        return proc

    def start_daemon(self, setup=PACKAGED):
        port = free_port()
        proc = self.spawn(self.daemon_command(port, setup), env=self.daemon_env(setup))
        wait_port(proc, port)
        return proc, f"tcp://127.0.0.1:{port}"

    def start_echo(self):
        port = free_port()
        proc = self.spawn([str(self.echo_bin), "--port", str(port), "--reply", ECHO_REPLY])
        wait_port(proc, port)
        return proc, f"tcp://127.0.0.1:{port}"

    def stop(self, proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs.remove(proc)

    def close(self):
        for proc in list(self.procs):
            self.stop(proc)
        shutil.rmtree(self.work, ignore_errors=True)

    # -- load ----------------------------------------------------------------

    def load(self, endpoint, requests, clients, seconds=None, count=None, warmup=100, server=None):
        """One load run; with `server` (a process) also the server's CPU time
        per request, all its threads, warm-up requests included."""
        command = [str(self.load_bin), "--endpoint", endpoint, "--clients", str(clients),
                   "--warmup", str(warmup)]
        command += ["--seconds", str(seconds)] if seconds else ["--count", str(count)]
        for text, expect in requests:
            command += ["--request", text, *expect]
        cpu_before = cpu_ns(server.pid) if server else 0
        done = subprocess.run(command, capture_output=True, text=True, preexec_fn=self.pin)
        cpu_after = cpu_ns(server.pid) if server else 0
        if done.returncode != 0:
            raise RuntimeError(f"load failed ({done.returncode}): {done.stdout} {done.stderr}")
        result = {k: float(v) for k, v in (pair.split("=", 1) for pair in done.stdout.split())}
        served = result["requests"] + warmup * clients + len(requests)
        result["cpu_us"] = (cpu_after - cpu_before) / 1e3 / served if server else 0.0
        return result

    def syscalls(self, server, endpoint, requests, clients):
        """System calls of all the server's threads per request served, counted
        by strace over a fixed number of requests (a count, so it does not
        depend on how busy the machine is)."""
        count = self.args.syscall_requests
        counts = self.work / f"strace-{server.pid}"
        tracer = subprocess.Popen(["strace", "-f", "-c", "-o", str(counts), "-p", str(server.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # "Process N attached [with M threads]": every thread is traced from here on.
        while "attached" not in (line := tracer.stderr.readline()):
            if not line:
                raise RuntimeError("strace ended before it attached")
        try:
            result = self.load(endpoint, requests, clients, count=count, warmup=0)
        finally:
            tracer.send_signal(signal.SIGINT)
            tracer.wait(timeout=30)
        served = result["requests"] + len(requests)
        return strace_total(counts) / served

    def prime(self, endpoint):
        """Stores the cache text and starts the monitors, then waits for the
        first CPU window to close so that every row sees the same daemon."""
        self.load(endpoint, [(f"ulmar/cache/Push/{CACHE_TEXT}", ["--expect", "ok"]),
                             ("linux/query/CpuUsage", ["--expect-number"])], 1, count=2, warmup=0)

    # -- sections ------------------------------------------------------------

    def throughput(self):
        rows = []
        echo, echo_endpoint = self.start_echo()
        for setup in self.setups:
            daemon, endpoint = self.start_daemon(setup)
            self.prime(endpoint)
            time.sleep(self.args.settle)
            for label, text, expect in REQUESTS:
                for clients in CLIENTS:
                    d_runs, e_runs = [], []
                    for round_ in range(self.args.rounds):
                        def run_daemon():
                            d_runs.append(self.load(endpoint, [(text, expect)], clients,
                                                    seconds=self.args.seconds, server=daemon))

                        def run_echo():
                            e_runs.append(self.load(echo_endpoint, [(text, ["--expect", ECHO_REPLY])], clients,
                                                    seconds=self.args.seconds, server=echo))
                        # Alternate who goes first, so neither always meets a cold or a warm machine.
                        for run in (run_daemon, run_echo) if round_ % 2 == 0 else (run_echo, run_daemon):
                            run()
                    ratio = statistics.median(d["rps"] / e["rps"] for d, e in zip(d_runs, e_runs))
                    med = lambda runs, key: statistics.median(r[key] for r in runs)
                    d_calls = e_calls = float("nan")
                    if self.args.syscall_requests:
                        d_calls = self.syscalls(daemon, endpoint, [(text, expect)], clients)
                        e_calls = self.syscalls(echo, echo_endpoint, [(text, ["--expect", ECHO_REPLY])], clients)
                    rows.append((label, clients, setup.label, med(d_runs, "rps"), med(e_runs, "rps"), ratio,
                                 med(d_runs, "p50_us"), med(d_runs, "p99_us"),
                                 med(e_runs, "p50_us"), med(e_runs, "p99_us"),
                                 med(d_runs, "cpu_us"), med(e_runs, "cpu_us"), d_calls, e_calls))
                    print(f"  {label} x{clients} {setup.label}: ratio {ratio:.2f}, "
                          f"system calls {d_calls:.1f} / {e_calls:.1f}", file=sys.stderr, flush=True)
            self.stop(daemon)
        self.stop(echo)
        self.loads.append(("after throughput", load_avg()))
        return rows

    def caller_check(self):
        """Checks on against checks off, measured side by side like the
        daemon against the echo server."""
        rows = []
        daemons = {mode: self.start_daemon(setup) for mode, setup in CHECK_MODES}
        for label, text, expect in CHECKED:
            for clients in CLIENTS:
                runs = {mode: [] for mode, _ in CHECK_MODES}
                for round_ in range(self.args.rounds):
                    order = [m for m, _ in CHECK_MODES]
                    for mode in order if round_ % 2 == 0 else reversed(order):
                        proc, endpoint = daemons[mode]
                        runs[mode].append(self.load(endpoint, [(text, expect)], clients,
                                                    seconds=self.args.seconds, server=proc))
                ratio = statistics.median(on["rps"] / off["rps"] for on, off in zip(runs["on"], runs["off"]))
                med = lambda mode, key: statistics.median(r[key] for r in runs[mode])
                rows.append((label, clients, med("on", "rps"), med("off", "rps"), ratio,
                             med("on", "p50_us"), med("off", "p50_us"), med("on", "cpu_us"), med("off", "cpu_us")))
                print(f"  caller check {label} x{clients}: ratio {ratio:.2f}", file=sys.stderr, flush=True)
        for proc, _ in daemons.values():
            self.stop(proc)
        self.loads.append(("after caller check", load_avg()))
        return rows

    def memory_and_idle(self):
        mix = [(text, expect) for _, text, expect in REQUESTS]
        echo_mix = [(text, ["--expect", ECHO_REPLY]) for _, text, _ in REQUESTS]
        total = self.args.memory_requests
        first = min(100_000, total)

        daemon, endpoint = self.start_daemon()
        echo, echo_endpoint = self.start_echo()
        time.sleep(0.5)
        d_rss, e_rss = [rss_kib(daemon.pid)], [rss_kib(echo.pid)]
        self.prime(endpoint)
        time.sleep(self.args.settle)
        d_rss.append(rss_kib(daemon.pid))
        e_rss.append(rss_kib(echo.pid))
        points = ["after start", "after warm-up"]
        done = 0
        for target in sorted({first, total}):
            self.load(endpoint, mix, 4, count=target - done, warmup=0)
            self.load(echo_endpoint, echo_mix, 4, count=target - done, warmup=0)
            done = target
            d_rss.append(rss_kib(daemon.pid))
            e_rss.append(rss_kib(echo.pid))
            points.append(f"after {target:,} requests")
        memory = {"daemon": d_rss, "echo": e_rss, "points": points}

        # Idle: the monitors run (primed above), nobody asks anything.
        time.sleep(2)
        self.loads.append(("idle start", load_avg()))
        d0, e0, t0 = cpu_ns(daemon.pid), cpu_ns(echo.pid), time.monotonic()
        d0_ticks = cpu_ticks(daemon.pid)
        time.sleep(self.args.idle_seconds)
        d1, e1, t1 = cpu_ns(daemon.pid), cpu_ns(echo.pid), time.monotonic()
        d1_ticks = cpu_ticks(daemon.pid)
        self.loads.append(("idle end", load_avg()))
        wall = t1 - t0
        idle = {"seconds": wall, "daemon_ms": (d1 - d0) / 1e6, "echo_ms": (e1 - e0) / 1e6,
                "daemon_ticks_ms": (d1_ticks - d0_ticks) * 1000 / os.sysconf("SC_CLK_TCK"),
                "threads": len(os.listdir(f"/proc/{daemon.pid}/task"))}
        self.stop(daemon)
        self.stop(echo)
        return memory, idle

    def events(self):
        """Events on (default interval) against events off, side by side."""
        result = {}
        on, on_endpoint = self.start_daemon(Setup("events on", config=[EVENTS_ON]))
        off, off_endpoint = self.start_daemon(Setup("events off", config=[EVENTS_OFF]))
        time.sleep(1.0)

        # Idle: nobody asks; only the sampler (and libzmq) can spend CPU.
        t0, on0, off0 = time.monotonic(), cpu_ns(on.pid), cpu_ns(off.pid)
        time.sleep(self.args.events_idle_seconds)
        t1, on1, off1 = time.monotonic(), cpu_ns(on.pid), cpu_ns(off.pid)
        wall_ms = (t1 - t0) * 1000
        result["idle"] = {"seconds": t1 - t0, "on_ms": (on1 - on0) / 1e6, "off_ms": (off1 - off0) / 1e6,
                          "on_share": (on1 - on0) / 1e6 / wall_ms * 100,
                          "off_share": (off1 - off0) / 1e6 / wall_ms * 100}

        # Throughput of a controller request, which shares the API lock with
        # the sampler; runs long enough to take in sampler rounds.
        text, expect = "battery/query/RemainPercent", ["--expect-learned"]
        on_runs, off_runs = [], []
        for round_ in range(self.args.rounds):
            pair = [(on_runs, on_endpoint, on), (off_runs, off_endpoint, off)]
            for runs, endpoint, proc in pair if round_ % 2 == 0 else reversed(pair):
                runs.append(self.load(endpoint, [(text, expect)], 1, seconds=self.args.events_seconds,
                                      server=proc))
        result["throughput"] = {
            "on_rps": statistics.median(r["rps"] for r in on_runs),
            "off_rps": statistics.median(r["rps"] for r in off_runs),
            "ratio": statistics.median(a["rps"] / b["rps"] for a, b in zip(on_runs, off_runs)),
        }
        self.stop(on)
        self.stop(off)

        # A page the sampler reads (battery 1's percent) never finishes: a
        # request for another page waits at most for that one transaction.
        profile = self.work / "timeout-profile.json"
        data = json.loads(self.profile.read_text())
        data["faults"] = [{"command": "0xB2", "sub": "0x03", "mode": "timeout"}]
        profile.write_text(json.dumps(data))
        env = {"VORN_ULMAR_EC": str(profile)}
        slow_on, slow_on_endpoint = self.start_daemon(Setup("events on", config=[EVENTS_ON], env=env))
        slow_off, slow_off_endpoint = self.start_daemon(Setup("events off", config=[EVENTS_OFF], env=env))
        one = self.load(slow_off_endpoint, [("battery/query/RemainPercent/1", ["--expect", ""])], 1, count=5,
                        warmup=0)
        delayed = {"on": [], "off": []}
        for round_ in range(self.args.rounds):
            for name, endpoint in (("on", slow_on_endpoint), ("off", slow_off_endpoint)):
                delayed[name].append(self.load(endpoint, [(text, expect)], 1,
                                               seconds=self.args.events_seconds))
        result["timeout"] = {
            "transaction_ms": one["p50_us"] / 1000,
            "on_p50_us": statistics.median(r["p50_us"] for r in delayed["on"]),
            "on_p999_us": statistics.median(r["p999_us"] for r in delayed["on"]),
            "on_max_ms": max(r["max_us"] for r in delayed["on"]) / 1000,
            "off_max_ms": max(r["max_us"] for r in delayed["off"]) / 1000,
        }
        self.stop(slow_on)
        self.stop(slow_off)
        self.loads.append(("after events", load_avg()))
        return result

    def startup(self):
        """Start to first answer of the daemon as packaged and of echo. On a
        machine without a system log (no /dev/log), the daemon's start-up
        syslog lines fall back to the console (LOG_CONS), a slow write that a
        machine with journald or rsyslog never makes; there the daemon is also
        measured with a datagram socket bound at /dev/log for the length of
        the measurement (what the system log provides), when it can be made."""
        times = {"daemon": [], "echo": []}
        sink = None
        if not os.path.exists(SYSTEM_LOG):
            try:
                sink = DatagramSink(SYSTEM_LOG)
            except OSError as error:
                print(f"start-up: no datagram socket at {SYSTEM_LOG} ({error}); only the console case",
                      file=sys.stderr)
        if sink:
            times = {"daemon, no system log (console)": [], "daemon, datagram socket at /dev/log": [], "echo": []}
        try:
            for _ in range(self.args.startups):
                for name in times:
                    if sink:
                        sink.serve(name.endswith("/dev/log"))
                    times[name].append(self.first_answer_ms(name != "echo"))
        finally:
            if sink:
                sink.close()
        return times

    def first_answer_ms(self, daemon):
        port = free_port()
        endpoint = f"tcp://127.0.0.1:{port}"
        waiter = subprocess.Popen([str(self.load_bin), "--endpoint", endpoint, "--first-reply",
                                   "--request", "computer/query/UlmarVersion", "--timeout-ms", "20000"],
                                  stdout=subprocess.PIPE, text=True)
        if waiter.stdout.readline().strip() != "armed":
            raise RuntimeError("load --first-reply did not arm")
        start = time.monotonic_ns()
        if daemon:
            proc = self.spawn(self.daemon_command(port, PACKAGED), env=self.daemon_env(PACKAGED))
        else:
            proc = self.spawn([str(self.echo_bin), "--port", str(port)])
        line = waiter.stdout.readline()
        waiter.wait()
        self.stop(proc)
        fields = dict(pair.split("=", 1) for pair in line.split())
        if "first_reply_ns" not in fields:
            raise RuntimeError(f"{'daemon' if daemon else 'echo'} gave no first reply")
        return (int(fields["first_reply_ns"]) - start) / 1e6


SYSTEM_LOG = "/dev/log"


class DatagramSink:
    """A Unix datagram socket at a path that takes in and drops what is sent
    to it, from a thread of its own; present only while serve(True)."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.serve(True)
        self.serve(False)

    def serve(self, on):
        if on and self.sock is None:
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
            self.sock.bind(self.path)
            threading.Thread(target=self.drain, args=(self.sock,), daemon=True).start()
        elif not on and self.sock is not None:
            os.unlink(self.path)
            self.sock.close()
            self.sock = None

    @staticmethod
    def drain(sock):
        try:
            while sock.recv(65536):
                pass
        except OSError:
            pass

    def close(self):
        self.serve(False)


def wait_quiet(limit, minutes):
    deadline = time.monotonic() + minutes * 60
    while os.getloadavg()[0] >= limit and time.monotonic() < deadline:
        print(f"waiting for a quiet machine: load {load_avg()}", file=sys.stderr, flush=True)
        time.sleep(30)


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def cpu_ns(pid):
    """On-CPU time of every thread of the process, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(Path(f"/proc/{pid}/task/{task}/schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def strace_total(path):
    """The number of calls on the "total" line of an `strace -c` summary."""
    for line in Path(path).read_text().splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    raise RuntimeError(f"no total in {path}")


def parse_cpus(text):
    """"1" or "0,1" or "0-3" -> a set of CPU numbers."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def cpu_ticks(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def events_report(events):
    out = [""]
    t = events["throughput"]
    out.append("| events: battery/query/RemainPercent, 1 client | events on (default interval) req/s | "
               "events off req/s | on/off (goal ≥ 0.95) |")
    out.append("|---|---:|---:|---:|")
    out.append(f"| throughput | {t['on_rps']:,.0f} | {t['off_rps']:,.0f} | {t['ratio']:.3f} |")
    out.append("")
    i = events["idle"]
    out.append(f"| events: idle over {i['seconds']:.0f} s, no request | CPU time | share of one core "
               f"(goal with events on < 0.1 %) |")
    out.append("|---|---:|---:|")
    out.append(f"| events on | {i['on_ms']:.1f} ms | {i['on_share']:.3f} % |")
    out.append(f"| events off | {i['off_ms']:.1f} ms | {i['off_share']:.3f} % |")
    out.append("")
    w = events["timeout"]
    out.append("| events: a page the sampler reads times out | one such transaction | request p50 | "
               "request p99.9 | longest request, events on | longest request, events off |")
    out.append("|---|---:|---:|---:|---:|---:|")
    out.append(f"| battery/query/RemainPercent | {w['transaction_ms']:.1f} ms | {w['on_p50_us']:.1f} µs | "
               f"{w['on_p999_us']:.1f} µs | {w['on_max_ms']:.1f} ms | {w['off_max_ms']:.1f} ms |")
    return out


def startup_report(startup):
    out = ["| start to first answered request | median ms | min ms | max ms | median / echo's |",
           "|---|---:|---:|---:|---:|"]
    echo = statistics.median(startup["echo"])
    for name, values in startup.items():
        out.append(f"| {name} | {statistics.median(values):.1f} | {min(values):.1f} | {max(values):.1f} | "
                   f"{statistics.median(values) / echo:.2f} |")
    return out


def report(bench, rows, checks, memory, idle, startup, events=None):
    out = []
    now = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    pinned = f", servers and load pinned to CPU {bench.args.cpus}" if bench.args.cpus else ""
    out.append(f"Measured {now} on {os.cpu_count()} cores{pinned}, product {bench.args.product}, "
               f"{bench.args.rounds} alternating rounds of {bench.args.seconds} s per cell "
               f"(medians; ratio = median of the per-round daemon/echo ratios; "
               f"CPU µs/req = on-CPU time of all the server's threads per request served; "
               f"calls/req = system calls of all the server's threads per request, "
               f"counted by strace over {bench.args.syscall_requests:,} requests).")
    out.append("Load average (1, 5, 15 min): " + "; ".join(f"{k} {v}" for k, v in bench.loads) + ".")
    out.append("")
    out.append("| request | clients | daemon set-up | daemon req/s | echo req/s | daemon/echo | "
               "daemon p50 µs | daemon p99 µs | echo p50 µs | echo p99 µs | "
               "daemon CPU µs/req | echo CPU µs/req | daemon/echo CPU | "
               "daemon calls/req | echo calls/req |")
    out.append("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (label, clients, mode, drps, erps, ratio, dp50, dp99, ep50, ep99, dcpu, ecpu,
         dcalls, ecalls) in rows:
        out.append(f"| {label} | {clients} | {mode} | {drps:,.0f} | {erps:,.0f} | {ratio:.2f} | "
                   f"{dp50:.1f} | {dp99:.1f} | {ep50:.1f} | {ep99:.1f} | {dcpu:.1f} | {ecpu:.1f} | "
                   f"{dcpu / ecpu if ecpu else float('nan'):.2f} | {dcalls:.1f} | {ecalls:.1f} |")
    if checks:
        out.append("")
        out.append("| caller check (on: default control group, caller attributed; off: control-group=*) | clients | "
                   "on req/s | off req/s | on/off | on p50 µs | off p50 µs | on CPU µs/req | off CPU µs/req |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
        for label, clients, on, off, ratio, on50, off50, oncpu, offcpu in checks:
            out.append(f"| {label} | {clients} | {on:,.0f} | {off:,.0f} | {ratio:.2f} | {on50:.1f} | {off50:.1f} | "
                       f"{oncpu:.1f} | {offcpu:.1f} |")
    if memory is None:
        return "\n".join(out) + "\n"
    out.append("")
    out.append("| resident memory (KiB) | " + " | ".join(memory["points"]) + " |")
    out.append("|---|" + "---:|" * len(memory["points"]))
    for name in ("daemon", "echo"):
        out.append(f"| {name} | " + " | ".join(f"{v:,}" for v in memory[name]) + " |")
    out.append("")
    share = idle["daemon_ms"] / (idle["seconds"] * 1000) * 100
    out.append(f"| idle over {idle['seconds']:.0f} s, monitors running | CPU time | share of one core |")
    out.append("|---|---:|---:|")
    out.append(f"| daemon ({idle['threads']} threads) | {idle['daemon_ms']:.1f} ms "
               f"({idle['daemon_ticks_ms']:.0f} ms by clock ticks) | {share:.3f} % |")
    out.append(f"| echo | {idle['echo_ms']:.1f} ms | "
               f"{idle['echo_ms'] / (idle['seconds'] * 1000) * 100:.3f} % |")
    out.append("")
    out += startup_report(startup)
    if events:
        out += events_report(events)
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(REPO / "build-bench"), help="build directory (Release)")
    parser.add_argument("--product", default="arvel3s", help="simulated product (sim/<product>.json)")
    parser.add_argument("--seconds", type=float, default=0.5, help="length of one timed run")
    parser.add_argument("--rounds", type=int, default=9, help="alternating daemon/echo runs per cell")
    parser.add_argument("--settle", type=float, default=7.0,
                        help="wait after the first Linux query so a CPU window has closed")
    parser.add_argument("--memory-requests", type=int, default=1_000_000)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--startups", type=int, default=5)
    parser.add_argument("--events-seconds", type=float, default=2.0,
                        help="length of one timed run of the events section (takes in sampler rounds)")
    parser.add_argument("--events-idle-seconds", type=float, default=60.0,
                        help="idle measurement of the events section")
    parser.add_argument("--only-events", action="store_true",
                        help="run the events section alone (a short check of the script)")
    parser.add_argument("--syscall-requests", type=int, default=5000,
                        help="requests per cell counted by strace for calls/req (0: skip the count)")
    parser.add_argument("--cpus", metavar="LIST",
                        help="pin the servers and the load generator to these CPUs (e.g. 1 or 0,1)")
    parser.add_argument("--setup", action="append", nargs="+", default=[],
                        metavar=("LABEL", "ITEM"),
                        help="also measure the daemon set up this way, as rows labelled LABEL; each ITEM "
                             "is a configuration line KEY=VALUE, an environment variable env:NAME=VALUE, "
                             "or log (with -l); values may use {free_port} and {work}. Repeatable.")
    parser.add_argument("--only-setups", action="store_true",
                        help="measure only the --setup set-ups, not the default ones")
    parser.add_argument("--out", help="also write the table to this file")
    parser.add_argument("--wait-quiet", type=float, metavar="LOAD",
                        help="first wait until the 1-minute load average is below LOAD")
    parser.add_argument("--wait-minutes", type=float, default=30, help="longest wait for --wait-quiet")
    parser.add_argument("--only-caller-check", action="store_true",
                        help="measure only the caller check (on against off)")
    parser.add_argument("--only-startup", action="store_true",
                        help="measure only the time from start to the first answer")
    args = parser.parse_args()

    if args.wait_quiet:
        wait_quiet(args.wait_quiet, args.wait_minutes)
    bench = Bench(args)
    rows, checks, memory, idle, startup, events = [], [], None, None, None, None
    try:
        if args.only_events:
            print("events ...", file=sys.stderr, flush=True)
            events = bench.events()
        elif args.only_startup:
            print("start-up ...", file=sys.stderr, flush=True)
            startup = bench.startup()
        else:
            if not args.only_caller_check:
                print("throughput ...", file=sys.stderr, flush=True)
                rows = bench.throughput()
            print("caller check ...", file=sys.stderr, flush=True)
            checks = bench.caller_check()
            if not args.only_caller_check:
                print("memory and idle ...", file=sys.stderr, flush=True)
                memory, idle = bench.memory_and_idle()
                print("start-up ...", file=sys.stderr, flush=True)
                startup = bench.startup()
                print("events ...", file=sys.stderr, flush=True)
                events = bench.events()
        bench.loads.append(("end", load_avg()))
    finally:
        bench.close()
    if args.only_events:
        table = "\n".join(events_report(events)).lstrip("\n") + "\n"
    elif args.only_startup:
        table = "\n".join(startup_report(startup)) + "\n"
    else:
        table = report(bench, rows, checks, memory, idle, startup, events)
    print(table)
    if args.out:
        Path(args.out).write_text(table)


if __name__ == "__main__":
    main()
