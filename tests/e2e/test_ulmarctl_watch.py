"""ulmarctl watch against a real vorn-ulmar on the simulated Arvel 3S: the
current values first, then one line per event, in a pseudo-terminal ended by
Ctrl-C, as JSON lines, with topic prefixes, and without a daemon."""

import fcntl
import json
import os
import pty
import re
import select
import signal
import subprocess
import termios
import time

from conftest import BUILD, free_port

ULMARCTL = BUILD / "ulmarctl"
LINE = re.compile(r"^(\d\d):(\d\d):(\d\d) (\S+) (.*)$")


def watch_args(daemon, *args):
    return [str(ULMARCTL), "--endpoint", daemon.endpoint, "--events", daemon.event_endpoint, "watch", *args]


class Lines:
    """Lines read from a descriptor as they come."""

    def __init__(self, fd):
        self.fd = fd
        self.buffer = b""

    def next(self, timeout_s=10.0):
        deadline = time.monotonic() + timeout_s
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError(f"no line; so far {self.buffer!r}")
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # the pseudo-terminal closed
                chunk = b""
            if not chunk:
                raise EOFError(self.buffer)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode().rstrip("\r")

    def until(self, predicate, timeout_s=10.0):
        deadline = time.monotonic() + timeout_s
        while True:
            line = self.next(max(0.0, deadline - time.monotonic()))
            if predicate(line):
                return line


def current_state(daemon):
    """What watch must print first, from ordinary requests."""
    state = [("computer/AdaptorStatus", daemon.ask("computer/query/AdaptorStatus"))]
    for battery in (0, 1):
        for word in ("Status", "RemainPercent", "Current", "Temperature", "Protection"):
            state.append((f"battery/{battery}/{word}", daemon.ask(f"battery/query/{word}/{battery}")))
    state += [("computer/Touch", daemon.ask("computer/query/Touch")),
              ("computer/BackLight", daemon.ask("computer/query/BackLight"))]
    return [(topic, value) for topic, value in state if value != ""]


def in_terminal(args):
    """Runs args with a pseudo-terminal as its controlling terminal, so that
    Ctrl-C typed there reaches it."""
    master, slave = pty.openpty()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                            preexec_fn=take_terminal)
    os.close(slave)
    return proc, master


def test_watch_in_a_terminal_prints_the_state_then_each_event_and_ends_on_ctrl_c(daemon):
    expected = current_state(daemon)
    proc, master = in_terminal(watch_args(daemon))
    try:
        lines = Lines(master)
        first = [LINE.match(lines.next()) for _ in expected]
        assert all(first), first
        assert [(m.group(4), m.group(5)) for m in first] == expected
        now = time.localtime()
        assert abs(int(first[0].group(1)) * 60 + int(first[0].group(2)) - (now.tm_hour * 60 + now.tm_min)) <= 1
        assert daemon.ask("computer/control/Touch/0") == "ok"
        line = lines.until(lambda text: "computer/Touch" in text)
        assert LINE.match(line).group(4, 5) == ("computer/Touch", "Off")
        os.write(master, b"\x03")  # Ctrl-C
        assert proc.wait(timeout=5) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
        os.close(master)


def test_watch_json_prints_one_object_per_line_for_the_chosen_prefixes(daemon):
    proc = subprocess.Popen(watch_args(daemon, "--json", "battery/1/", "computer/BackLight"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        lines = Lines(proc.stdout.fileno())
        expected = [(t, v) for t, v in current_state(daemon)
                    if t.startswith("battery/1/") or t.startswith("computer/BackLight")]
        objects = [json.loads(lines.next()) for _ in expected]
        assert [(o["topic"], o["value"]) for o in objects] == expected
        for obj in objects:
            assert list(obj) == ["time", "topic", "value"]
            assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", obj["time"])
        # A change outside the prefixes is not shown; one inside is.
        assert daemon.ask("computer/control/Touch/0") == "ok"
        assert daemon.ask("computer/control/BackLight/0") == "ok"
        event = json.loads(lines.next())
        assert (event["topic"], event["value"]) == ("computer/BackLight", "Off")
        proc.send_signal(signal.SIGINT)
        assert proc.wait(timeout=5) == 0
        assert proc.stdout.read() == b""
    finally:
        if proc.poll() is None:
            proc.kill()


def test_watch_takes_the_event_port_from_the_configuration_file(daemon):
    proc = subprocess.Popen([str(ULMARCTL), "-c", str(daemon.config), "watch", "computer/Adaptor"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        line = Lines(proc.stdout.fileno()).next()
        assert LINE.match(line).group(4, 5) == ("computer/AdaptorStatus", "Plugin")
        proc.send_signal(signal.SIGTERM)
        assert proc.wait(timeout=5) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_watch_without_a_daemon_says_so_and_exits_2():
    port = free_port()
    done = subprocess.run([str(ULMARCTL), "-e", f"tcp://127.0.0.1:{port}", "-t", "300", "watch"],
                          capture_output=True, text=True, timeout=10)
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr == f"ulmarctl: no reply from tcp://127.0.0.1:{port} within 300 ms (is vorn-ulmar running?)\n"


def test_watch_refuses_a_configuration_with_events_off(tmp_path):
    config = tmp_path / "off.conf"
    config.write_text("zmq-port=5999\nzmq-event-port=0\n")
    done = subprocess.run([str(ULMARCTL), "-c", str(config), "watch"], capture_output=True, text=True, timeout=10)
    assert done.returncode == 64
    assert "events are off" in done.stderr
