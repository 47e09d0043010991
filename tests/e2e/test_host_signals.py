"""Signals against a serving daemon: a signal never cuts a request short, a
stop is honoured at any moment of start-up, the reply in flight still goes
out, and only the daemon's own pid file is removed."""

import fcntl
import os
import signal
import socket
import struct
import subprocess
import time

import pytest
import zmq

from conftest import DAEMON, alive


def fake_program(tmp_path, name, script):
    """Puts an executable `name` first on PATH; returns the environment."""
    directory = tmp_path / "bin"
    directory.mkdir(exist_ok=True)
    program = directory / name
    program.write_text(script)
    program.chmod(0o755)
    return {"PATH": f"{directory}:{os.environ.get('PATH', '/usr/bin:/bin')}"}


SLOW_LAST = "#!/bin/sh\nsleep 1\necho 'alice    pts/0        10.0.0.7'\n"


@pytest.mark.parametrize("number,still_serving", [
    (signal.SIGHUP, True),    # logrotate's reload
    (signal.SIGTERM, False),  # a stop: the request in flight is still answered
])
def test_a_signal_in_the_middle_of_a_request_neither_cuts_it_short_nor_loses_its_reply(
        start_daemon, tmp_path, number, still_serving):
    daemon = start_daemon(env=fake_program(tmp_path, "last", SLOW_LAST))
    sock = zmq.Context.instance().socket(zmq.REQ)
    sock.setsockopt(zmq.LINGER, 0)
    sock.setsockopt(zmq.RCVTIMEO, 10000)
    sock.connect(daemon.endpoint)
    try:
        sock.send(b"linux/query/Account")
        time.sleep(0.4)
        daemon.signal(number)
        assert sock.recv() == b"alice"
    finally:
        sock.close()
    if still_serving:
        assert daemon.ask("ulmar/cache/Pop") == ""
    else:
        assert daemon.wait() == 0


class SlowReader:
    """A REQ peer spoken by hand (ZMTP 3.0, NULL mechanism) that reads its
    reply only when asked, so the daemon's reply waits in libzmq's queue."""

    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        self.sock.settimeout(5)
        self.sock.connect(("127.0.0.1", port))
        self.sock.sendall(b"\xff" + bytes(8) + b"\x7f\x03\x00" + b"NULL".ljust(20, b"\x00") + bytes(32))
        ready = b"\x05READY\x0bSocket-Type" + struct.pack(">I", 3) + b"REQ"
        self.sock.sendall(bytes([0x04, len(ready)]) + ready)
        self._exactly(64)   # the daemon's greeting
        self._frame()       # and its READY

    def _exactly(self, size):
        data = bytearray()
        while len(data) < size:
            chunk = self.sock.recv(min(size - len(data), 1 << 20))
            if not chunk:
                raise EOFError(f"connection closed after {len(data)} of {size} bytes")
            data += chunk
        return bytes(data)

    def _frame(self):
        flags = self._exactly(1)[0]
        size = struct.unpack(">Q", self._exactly(8))[0] if flags & 0x02 else self._exactly(1)[0]
        return flags, self._exactly(size)

    def send(self, body):
        self.sock.sendall(b"\x01\x00" + b"\x00" + bytes([len(body)]) + body)

    def reply(self):
        frames = []
        while True:
            flags, body = self._frame()
            frames.append(body)
            if not flags & 0x01:
                return frames[-1]

    def close(self):
        self.sock.close()


def test_a_reply_still_queued_at_a_stop_goes_out(start_daemon, free_port_config):
    port, config = free_port_config("zmq-max-request=16777216\n")
    daemon = start_daemon(port=port, config=config)
    big = b"x" * (8 << 20)  # far more than the kernel's socket buffers hold
    assert daemon.request(b"ulmar/cache/Push/" + big, timeout_ms=10000) == b"ok"
    reader = SlowReader(port)
    try:
        reader.send(b"ulmar/cache/Pop")
        time.sleep(0.3)  # the reply is sent, most of it still in libzmq
        daemon.signal(signal.SIGTERM)
        assert reader.reply() == big
    finally:
        reader.close()
    assert daemon.wait() == 0


@pytest.mark.parametrize("locked", [True, False])
def test_a_stop_leaves_a_pid_file_this_process_never_wrote(start_daemon, tmp_path, locked):
    # A foreground run naming the pid file of a running instance.
    pid_file = tmp_path / "running.pid"
    with open(pid_file, "w+") as held:
        held.write("424242\n")
        held.flush()
        if locked:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        daemon = start_daemon(args=["-p", str(pid_file)])
        assert daemon.ask("ulmar/cache/Pop") == ""
        assert daemon.stop() == 0
        assert pid_file.read_text() == "424242\n"


# Holds the process in its one openlog, made after the signal handlers are
# installed and right before the server is created, until a stop signal cuts
# the pause short.
PAUSE_SHIM = r"""
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

extern "C" void openlog(const char* ident, int option, int facility) {
    using Real = void (*)(const char*, int, int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "openlog"));
    if (const char* mark = getenv("PAUSE_MARK")) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    timespec pause = {5, 0};
    nanosleep(&pause, nullptr);
    real(ident, option, facility);
}
"""


def _pause_shim(tmp_path):
    source = tmp_path / "pause.cpp"
    source.write_text(PAUSE_SHIM)
    shim = tmp_path / "pause.so"
    subprocess.run(["g++", "-shared", "-fPIC", "-o", str(shim), str(source), "-ldl"], check=True)
    return shim


def _wait_until(predicate, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        assert time.monotonic() < deadline, what
        time.sleep(0.01)


@pytest.mark.parametrize("daemon_mode", [False, True])
def test_a_stop_while_the_server_is_created_ends_the_daemon_cleanly(start_daemon, tmp_path, daemon_mode):
    mark = tmp_path / "paused"
    pid_file = tmp_path / "vorn.pid"
    env = {
        "LD_PRELOAD": str(_pause_shim(tmp_path)),
        "PAUSE_MARK": str(mark),
        # An instrumented build accepts a library loaded before its runtime.
        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0",
    }
    args = ["-d", "-p", str(pid_file)] if daemon_mode else []
    daemon = start_daemon(env=env, args=args, wait=False)
    _wait_until(mark.exists, "the daemon never reached the creation of its server")
    if not daemon_mode:
        daemon.signal(signal.SIGTERM)
        assert daemon.wait() == 0
        assert "zeromq url" not in daemon.stdout
        return
    assert daemon.wait() == 0  # the parent of the detach
    pid = int(pid_file.read_text())
    try:
        os.kill(pid, signal.SIGTERM)
        _wait_until(lambda: not alive(pid), "the daemon went on serving after the stop")
        assert not pid_file.exists()
    finally:
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
