"""Events against a real vorn-ulmar on the simulated Arvel 3S: the profile is
rewritten while the daemon runs (adaptor unplugged, battery drained, battery
taken out) and the change must arrive on the event socket with the value the
query now answers; no change, no event; controls publish at once; events
off; a failed event bind; 50 subscribers; failing pages; signals with the
sampler running."""

import json
import os
import signal
import socket
import time

import pytest
import zmq

from conftest import REPO, free_port

INTERVAL_S = 0.5
# Two sampler intervals, plus room for a loaded machine.
WITHIN_TWO_INTERVALS = 2 * INTERVAL_S + 2.5


def fast_config(port, extra=""):
    return f"zmq-port={port}\nevent-interval={int(INTERVAL_S * 1000)}\n{extra}"


class Profile:
    """A copy of the Arvel 3S profile that a test rewrites atomically."""

    def __init__(self, directory):
        self.path = directory / "arvel3s.json"
        self.data = json.loads((REPO / "sim" / "arvel3s.json").read_text())
        self.write()

    def write(self):
        partial = self.path.with_suffix(".part")
        partial.write_text(json.dumps(self.data))
        os.replace(partial, self.path)

    def page(self, command, sub):
        for page in self.data["pages"]:
            if int(page["command"], 16) == command and int(page["sub"], 16) == sub:
                return page["registers"]
        raise KeyError((command, sub))

    def set(self, *changes):
        """(command, sub, register, value) tuples, written in one rewrite."""
        for command, sub, register, value in changes:
            self.page(command, sub)[f"0x{register:02X}"] = value
        self.write()

    def faults(self, faults):
        self.data["faults"] = faults
        self.write()


@pytest.fixture
def profile(tmp_path):
    return Profile(tmp_path)


class Subscriber:
    """A SUB socket on the daemon's event port; events of the sync topic are
    kept apart from the others."""

    SYNC = "computer/Brightness"

    def __init__(self, daemon, *prefixes):
        self.sock = zmq.Context.instance().socket(zmq.SUB)
        self.sock.setsockopt(zmq.LINGER, 0)
        self.sock.connect(daemon.event_endpoint)
        for prefix in prefixes or ("",):
            self.sock.setsockopt_string(zmq.SUBSCRIBE, prefix)
        self.sock.setsockopt_string(zmq.SUBSCRIBE, self.SYNC)
        self.pending = []
        self.synced = set()

    def _receive(self, timeout_s):
        if self.sock.poll(int(timeout_s * 1000)):
            frames = self.sock.recv_multipart()
            assert len(frames) == 2, frames
            topic, value = (f.decode() for f in frames)
            if topic == self.SYNC:
                self.synced.add(value)
            else:
                self.pending.append((topic, value))
            return True
        return False

    def collect(self, seconds):
        """Every event (sync topic aside) that arrives within `seconds`."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            self._receive(left)
        events, self.pending = self.pending, []
        return events

    def wait_for(self, topic, timeout_s=WITHIN_TWO_INTERVALS):
        """The value of the first event on `topic`, or None."""
        deadline = time.monotonic() + timeout_s
        while True:
            for index, (seen, value) in enumerate(self.pending):
                if seen == topic:
                    del self.pending[: index + 1]
                    return value
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self._receive(left)

    def close(self):
        self.sock.close()


def sync(daemon, subscribers, timeout_s=15.0):
    """Changes the brightness until every subscriber has seen it published:
    then their subscriptions are in place. Drops what they got so far."""
    level = 10
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        level += 1
        assert daemon.ask(f"computer/control/Brightness/{level}") == "ok"
        waiting = [s for s in subscribers if str(level) not in s.synced]
        end = time.monotonic() + 0.3
        while waiting and time.monotonic() < end:
            for sub in waiting:
                sub._receive(0.01)
            waiting = [s for s in subscribers if str(level) not in s.synced]
        if all(str(level) in s.synced for s in subscribers):
            for sub in subscribers:
                sub.collect(0.05)
            return
    raise AssertionError("subscriptions never took effect")


@pytest.fixture
def subscribe():
    made = []

    def make(daemon, *prefixes):
        sub = Subscriber(daemon, *prefixes)
        made.append(sub)
        return sub

    yield make
    for sub in made:
        sub.close()


def fast_daemon(start_daemon, profile, extra="", **kwargs):
    port = free_port()
    return start_daemon(profile=profile.path, port=port, config=fast_config(port, extra), **kwargs)


# (what the test does to the controller, the page changes, topic, the query
# that answers the same value, that value)
CHANGES = [
    ("unplug the adaptor", [(0xB1, 0x00, 0x13, 0)],
     "computer/AdaptorStatus", "computer/query/AdaptorStatus", "Plugout"),
    ("drain battery 0", [(0xB1, 0x03, 0x13, 9)],
     "battery/0/RemainPercent", "battery/query/RemainPercent", "9"),
    ("take battery 1 out", [(0xB2, 0x00, 0x14, 0)],
     "battery/1/Status", "battery/query/Status/1", "Plugout"),
    ("charge battery 0 with 500 mA", [(0xB1, 0x02, 0x19, 0xF4), (0xB1, 0x02, 0x1A, 0x01)],
     "battery/0/Status", "battery/query/Status", "Charging"),
    ("charge battery 0 with 500 mA", [(0xB1, 0x02, 0x19, 0xF4), (0xB1, 0x02, 0x1A, 0x01)],
     "battery/0/Current", "battery/query/Current", "500"),
    ("warm battery 1", [(0xB2, 0x02, 0x17, 0x20)],
     "battery/1/Temperature", "battery/query/Temperature/1", str(11 * 256 + 0x20)),
]


@pytest.mark.parametrize("what, changes, topic, query, expected", CHANGES,
                         ids=[f"{c[0]}: {c[2]}" for c in CHANGES])
def test_a_change_arrives_within_two_intervals_with_the_value_the_query_answers(
        start_daemon, profile, subscribe, what, changes, topic, query, expected):
    daemon = fast_daemon(start_daemon, profile)
    sub = subscribe(daemon)
    sync(daemon, [sub])
    assert daemon.ask(query) != expected
    profile.set(*changes)
    assert sub.wait_for(topic) == expected, what
    assert daemon.ask(query) == expected


def test_a_battery_taken_out_publishes_its_other_values_again_when_put_back(start_daemon, profile, subscribe):
    daemon = fast_daemon(start_daemon, profile)
    sub = subscribe(daemon, "battery/1/")
    sync(daemon, [sub])
    profile.set((0xB2, 0x00, 0x14, 0))
    assert sub.wait_for("battery/1/Status") == "Plugout"
    # Nothing is read from the empty slot: its values stay silent.
    assert [t for t, _ in sub.collect(3 * INTERVAL_S)] == []
    profile.set((0xB2, 0x00, 0x14, 1))
    assert sub.wait_for("battery/1/Status") == "Discharging"
    assert sub.wait_for("battery/1/RemainPercent") == daemon.ask("battery/query/RemainPercent/1") == "52"


def test_no_change_no_event(start_daemon, profile, subscribe):
    daemon = fast_daemon(start_daemon, profile)
    sub = subscribe(daemon)
    sync(daemon, [sub])
    assert sub.collect(4 * INTERVAL_S) == []
    # Requests that change nothing publish nothing either.
    assert daemon.ask("computer/control/Touch/1") == "ok"
    assert daemon.ask("battery/query/RemainPercent") == "87"
    assert sub.collect(2 * INTERVAL_S) == []


@pytest.fixture
def systemctl_stand_in(tmp_path):
    """A systemctl that does nothing, first on PATH."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    script = bin_dir / "systemctl"
    script.write_text("#!/bin/sh\nexit 0\n")
    script.chmod(0o755)
    return {"PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}"}


def test_controls_publish_at_once_without_the_sampler(start_daemon, profile, subscribe, systemctl_stand_in):
    port = free_port()
    # The sampler reads once at start and then not for a minute: what
    # arrives comes from the control itself.
    daemon = start_daemon(profile=profile.path, port=port, env=systemctl_stand_in,
                          config=f"zmq-port={port}\nevent-interval=60000\n")
    sub = subscribe(daemon)
    sync(daemon, [sub])
    for request, topic, value, query in [
        ("computer/control/Touch/0", "computer/Touch", "Off", "computer/query/Touch"),
        ("computer/control/BackLight/0", "computer/BackLight", "Off", "computer/query/BackLight"),
        ("computer/control/Touch/5", "computer/Touch", "On", "computer/query/Touch"),
        ("computer/control/ReadingLight/1", "computer/ReadingLight", "On", None),
        ("linux/control/LowComputerPower/15", "linux/LowComputerPower", "15", None),
        ("linux/control/CriticalComputerPower/3", "linux/CriticalComputerPower", "3", None),
    ]:
        assert daemon.ask(request) == "ok", request
        assert sub.wait_for(topic, timeout_s=3.0) == value, request
        if query:
            assert daemon.ask(query) == value
    # The same setting again changes nothing and publishes nothing; a
    # refused control publishes nothing either.
    assert daemon.ask("computer/control/Touch/1") == "ok"
    assert daemon.ask("linux/control/LowComputerPower/15") == "ok"
    assert daemon.ask("computer/control/Touch/-1") == ""
    assert daemon.ask("computer/control/SetFarselLedMode/3") == ""
    assert sub.collect(1.0) == []


def test_events_off_with_port_0_bind_nothing_and_read_nothing(start_daemon, profile, tmp_path):
    port = free_port()
    log = tmp_path / "debug.log"
    daemon = start_daemon(profile=profile.path, port=port, args=["-t", str(log)],
                          config=fast_config(port, "zmq-event-port=0\n"))
    assert daemon.ask("battery/query/RemainPercent") == "87"
    assert "zeromq event url" not in daemon.stdout
    calls = log.read_text().count("Start check function")
    time.sleep(4 * INTERVAL_S)
    text = log.read_text()
    assert "Events off" in text
    assert "Event sampler started" not in text
    assert text.count("Start check function") == calls, "no SDK call without a request"


def test_sampler_reads_through_the_sdk_when_events_are_on(start_daemon, profile, tmp_path):
    """The counterpart of the test above: the same log shows the rounds."""
    port = free_port()
    log = tmp_path / "debug.log"
    daemon = start_daemon(profile=profile.path, port=port, args=["-t", str(log)], config=fast_config(port))
    assert f"zeromq event url: tcp://127.0.0.1:{daemon.event_port}" in daemon.stdout
    calls = log.read_text().count("Start check function")
    time.sleep(4 * INTERVAL_S)
    assert log.read_text().count("Start check function") > calls


def test_a_taken_event_port_is_logged_and_requests_are_served(start_daemon, profile):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        event_port = taken.getsockname()[1]
        port = free_port()
        daemon = start_daemon(profile=profile.path, port=port,
                              config=f"zmq-port={port}\nzmq-event-port={event_port}\n")
        assert daemon.ask("battery/query/RemainPercent") == "87"
        assert daemon.ask("computer/control/Touch/0") == "ok"
        assert f"Event socket not bound, serving goes on without events: tcp://127.0.0.1:{event_port}" \
            in daemon.stdout
        assert daemon.proc.poll() is None
    assert daemon.stop() == 0


def test_fifty_subscribers_all_get_the_change(start_daemon, profile, subscribe):
    daemon = fast_daemon(start_daemon, profile)
    subs = [subscribe(daemon, "computer/") for _ in range(50)]
    sync(daemon, subs, timeout_s=30.0)
    profile.set((0xB1, 0x00, 0x13, 0))
    for index, sub in enumerate(subs):
        assert sub.wait_for("computer/AdaptorStatus") == "Plugout", index
    assert daemon.ask("computer/query/AdaptorStatus") == "Plugout"


def test_failing_and_timing_out_pages_leave_their_values_absent_and_the_rest_goes_on(
        start_daemon, profile, subscribe):
    profile.faults([
        {"command": "0xB1", "sub": "0x03", "mode": "fail"},     # battery 0 percent
        {"command": "0xB2", "sub": "0x03", "mode": "timeout"},  # battery 1 percent
    ])
    daemon = fast_daemon(start_daemon, profile)
    sub = subscribe(daemon)
    sync(daemon, [sub])
    profile.set((0xB1, 0x03, 0x13, 9), (0xB1, 0x00, 0x13, 0))
    assert sub.wait_for("computer/AdaptorStatus") == "Plugout"
    later = sub.collect(3 * INTERVAL_S)
    assert not [e for e in later if e[0].endswith("/RemainPercent")], later
    assert daemon.ask("battery/query/RemainPercent") == ""
    # Once the page answers again, its value is published.
    profile.faults([])
    assert sub.wait_for("battery/0/RemainPercent") == daemon.ask("battery/query/RemainPercent") == "9"


def test_sighup_and_sigterm_with_the_sampler_running(start_daemon, profile, subscribe):
    # A timing-out page keeps the sampler inside slow calls much of the time.
    profile.faults([{"command": "0xB2", "sub": "0x03", "mode": "timeout"}])
    daemon = fast_daemon(start_daemon, profile)
    sub = subscribe(daemon)
    sync(daemon, [sub])
    for _ in range(8):
        daemon.signal(signal.SIGHUP)
        time.sleep(0.1)
    assert daemon.ask("battery/query/RemainPercent") == "87"
    profile.set((0xB1, 0x00, 0x13, 0))
    assert sub.wait_for("computer/AdaptorStatus") == "Plugout", "the sampler still runs after SIGHUP"
    assert daemon.proc.poll() is None
    daemon.signal(signal.SIGTERM)
    assert daemon.wait(timeout=10) == 0
    assert "Server exception occurred" in daemon.stdout
