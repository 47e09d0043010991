"""The daemon's own files and what its children get: a private log that no
child inherits, a log that outside text cannot forge, and relative paths that
keep pointing where the daemon was started."""

import json
import os
import re
import signal
import stat
import time

import pytest

from conftest import alive, request, wait_for
from test_host_signals import fake_program

# A "last" that reports what it was started with: its open descriptors and
# its signal state, then names an account.
REPORTING_LAST = """#!/usr/bin/python3
import json, os
fds = {}
for name in os.listdir("/proc/self/fd"):
    try:
        fds[name] = os.readlink(f"/proc/self/fd/{name}")
    except OSError:
        pass  # the listing's own descriptor, closed again
status = dict(line.split(":", 1) for line in open("/proc/self/status").read().splitlines())
with open(os.environ["REPORT"], "w") as out:
    json.dump({"fds": fds, "ignored": status["SigIgn"].strip(), "blocked": status["SigBlk"].strip()}, out)
print("alice    pts/0")
"""


def _ask(endpoint, text):
    try:
        return request(endpoint, text, timeout_ms=500).decode()
    except TimeoutError:
        return None


@pytest.fixture
def detached(start_daemon, tmp_path):
    """Starts the daemon in daemon mode with a pid file; returns (endpoint,
    pid); stops it at the end."""
    pids = []

    def start(args=(), env=None, port=None, config=None):
        pid_file = tmp_path / f"detached{len(pids)}.pid"
        parent = start_daemon(args=["-d", "-p", str(pid_file), *args], env=env, port=port,
                              config=config, wait=False)
        assert parent.wait() == 0
        assert wait_for(lambda: pid_file.exists() and pid_file.read_text().endswith("\n"))
        pids.append(int(pid_file.read_text()))
        assert wait_for(lambda: _ask(parent.endpoint, "ulmar/cache/Pop") == "")
        return parent.endpoint, pids[-1]

    yield start
    for pid in pids:
        if alive(pid):
            os.kill(pid, signal.SIGKILL)


def test_the_log_is_private_and_no_child_inherits_a_descriptor_or_the_signal_state(detached, tmp_path):
    log = tmp_path / "daemon.log"
    report = tmp_path / "report.json"
    env = fake_program(tmp_path, "last", REPORTING_LAST)
    env["REPORT"] = str(report)
    endpoint, pid = detached(args=["-t", str(log)], env=env)
    # The monitors' files and sockets are open from the first Linux query on.
    assert _ask(endpoint, "linux/query/CpuUsage") is not None
    assert _ask(endpoint, "linux/query/Account") == "alice"

    started = json.loads(report.read_text())
    assert sorted(started["fds"]) == ["0", "1", "2"], started["fds"]
    # Python ignores SIGPIPE and SIGXFSZ itself; SIGCHLD it leaves alone.
    assert int(started["ignored"], 16) & (1 << (signal.SIGCHLD - 1)) == 0
    assert int(started["blocked"], 16) == 0

    assert stat.S_IMODE(log.stat().st_mode) == 0o640
    # Also the file that a reload opens after logrotate moved the old one.
    log.rename(tmp_path / "daemon.log.1")
    os.kill(pid, signal.SIGHUP)
    assert _ask(endpoint, "ulmar/cache/Pop") == ""
    assert wait_for(log.exists)
    assert stat.S_IMODE(log.stat().st_mode) == 0o640


TEXT_RECORD = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} ")
FORGED = "2026-01-01 00:00:00.000 INFO  [1] [stopServer@127] Stop sdk server"


@pytest.mark.parametrize("outside,shown", [
    (f"ulmar/cache/Push/x\n{FORGED}", f"ulmar/cache/Push/x\\n{FORGED}"),
    (f"ulmar/cache/Push/x\r{FORGED}", f"ulmar/cache/Push/x\\r{FORGED}"),
    ("ulmar/cache/Push/\x1b[2J\x7f", "ulmar/cache/Push/\\u001b[2J\\u007f"),
])
def test_outside_text_cannot_forge_a_log_record(start_daemon, tmp_path, outside, shown):
    log = tmp_path / "debug.log"
    daemon = start_daemon(args=["-t", str(log)])
    assert daemon.ask(outside) == "ok"
    # A value read from the configuration file on a reload is outside text too.
    daemon.config.write_text(f"zmq-port={daemon.port}\nzmq-address=bad\x1b[2J\r{FORGED}\n")
    daemon.signal(signal.SIGHUP)
    assert daemon.ask("ulmar/cache/Pop") != ""
    assert daemon.stop() == 0
    content = log.read_text()
    for line in content.splitlines():
        assert TEXT_RECORD.match(line), f"not a record of its own: {line!r}"
    assert "\r" not in content and "\x1b" not in content and "\x7f" not in content
    assert f"Received: {shown}" in content
    assert f"zmq-address is not an IPv4 address or \"*\": bad\\u001b[2J\\r{FORGED}" in content


@pytest.mark.parametrize("log_option", ["-l", "-t"])
def test_relative_paths_keep_pointing_at_the_starting_directory_in_daemon_mode(
        start_daemon, tmp_path, monkeypatch, free_port_config, log_option):
    start = tmp_path / "start"
    start.mkdir()
    port, config = free_port_config()
    (start / "my.conf").write_text(config)
    monkeypatch.chdir(start)
    # The relative -c comes last and wins over the harness's own.
    parent = start_daemon(args=["-d", "-p", "my.pid", log_option, "my.log", "-c", "my.conf"],
                          port=port, wait=False)
    assert parent.wait() == 0
    pid_file = start / "my.pid"
    assert wait_for(lambda: pid_file.exists() and pid_file.read_text().endswith("\n"))
    pid = int(pid_file.read_text())
    try:
        assert wait_for(lambda: _ask(parent.endpoint, "ulmar/cache/Pop") == "")
        assert "zeromq url: " in (start / "my.log").read_text()
        os.kill(pid, signal.SIGTERM)
        assert wait_for(lambda: not alive(pid))
        assert not pid_file.exists()
    finally:
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
