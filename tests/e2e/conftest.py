"""Shared harness of the end-to-end tests: a real vorn-ulmar on a simulated
product, each test on its own free port, configuration file and system root."""

import json
import os
import signal
import socket
import subprocess
import threading
import time
from pathlib import Path

import pytest
import zmq

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VORN_ULMAR_BUILD", REPO / "build"))
DAEMON = BUILD / "vorn-ulmar"
PYTHON = "/usr/bin/python3"
SIM = REPO / "sim"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def build_root(directory, profile, files=None):
    """A system root for the daemon: firmware table, backlight, UPower
    configuration and links to the real /proc, plus `files` ({relative path:
    text}) written on top."""
    directory = Path(directory)
    subprocess.run([PYTHON, str(REPO / "tools" / "sim-root"), "--profile", str(profile),
                    "--out", str(directory)], check=True)
    for relative, content in (files or {}).items():
        target = directory / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if target.is_symlink():
            target.unlink()
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(target, mode) as out:
            out.write(content)
    return directory


def request(endpoint, message, timeout_ms=3000):
    """Sends one request (bytes, str, or a list of frames) and returns the
    reply as bytes; raises TimeoutError when no reply comes."""
    context = zmq.Context.instance()
    sock = context.socket(zmq.REQ)
    sock.setsockopt(zmq.LINGER, 0)
    sock.setsockopt(zmq.RCVTIMEO, timeout_ms)
    sock.connect(endpoint)
    try:
        if isinstance(message, list):
            sock.send_multipart([m.encode() if isinstance(m, str) else m for m in message])
        else:
            sock.send(message.encode() if isinstance(message, str) else message)
        try:
            return sock.recv()
        except zmq.Again:
            raise TimeoutError(f"no reply to {message!r} within {timeout_ms} ms") from None
    finally:
        sock.close()


def wait_for(predicate, timeout=10.0):
    """True once `predicate()` holds, False when `timeout` seconds passed first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return False


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def with_event_port(config_text, event_port):
    """The configuration text with its own event port, so that daemons run
    side by side never meet on the default 5651. A text that names
    zmq-event-port itself is left as it is. The line goes first: the
    text's own lines, last one included, keep their meaning."""
    if "zmq-event-port" in config_text:
        return config_text
    return f"zmq-event-port={event_port}\n{config_text}"


class Daemon:
    def __init__(self, args, env, port, root, config, event_port=None):
        self.port = port
        self.event_port = event_port
        self.root = root
        self.config = config
        self.endpoint = f"tcp://127.0.0.1:{port}"
        self.event_endpoint = f"tcp://127.0.0.1:{event_port}" if event_port else None
        self._lines = []
        self._errors = []
        self.proc = subprocess.Popen([str(DAEMON), *args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, errors="replace")
        self._readers = [
            threading.Thread(target=self._drain, args=(self.proc.stdout, self._lines), daemon=True),
            threading.Thread(target=self._drain, args=(self.proc.stderr, self._errors), daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    @staticmethod
    def _drain(stream, sink):
        for line in stream:
            sink.append(line)

    @property
    def stdout(self):
        return "".join(self._lines)

    @property
    def stderr(self):
        return "".join(self._errors)

    def wait_ready(self, timeout=10.0):
        """Waits until the socket accepts connections; False when the
        process ended first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
                s.settimeout(0.2)
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return True
            time.sleep(0.02)
        raise TimeoutError(f"daemon not ready on port {self.port}: {self.stdout} {self.stderr}")

    def request(self, message, timeout_ms=3000):
        return request(self.endpoint, message, timeout_ms)

    def ask(self, message, timeout_ms=3000):
        """The reply as text."""
        return self.request(message, timeout_ms).decode("utf-8", errors="replace")

    def signal(self, number):
        self.proc.send_signal(number)

    def wait(self, timeout=10.0):
        code = self.proc.wait(timeout=timeout)
        for reader in self._readers:
            reader.join(timeout=2)
        return code

    def stop(self, timeout=10.0):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        return self.wait(timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=5)


def profile_path(product):
    return SIM / f"{product}.json"


def identity_source(profile, product):
    """The profile whose "smbios" section makes the firmware table: the
    given profile when it has one, else the product's."""
    try:
        if "smbios" in json.loads(Path(profile).read_text()):
            return profile
    except (OSError, ValueError, TypeError):
        pass
    return profile_path(product)


@pytest.fixture
def start_daemon(tmp_path):
    """Starts vorn-ulmar; returns a Daemon. Keywords:
    product: a product of sim/ (default "arvel3s"); profile: a profile path
    instead (None with ec=False: no simulated controller at all);
    config: configuration text (default: the port line; a line with a free
    event port goes first unless the text names zmq-event-port); args: extra options;
    env: extra environment; root_files: files written into the root;
    wait: wait until the socket accepts connections."""
    started = []
    counter = [0]

    def start(product="arvel3s", profile=None, ec=True, config=None, args=(), env=None,
              root_files=None, wait=True, port=None, root=None):
        counter[0] += 1
        work = tmp_path / f"daemon{counter[0]}"
        work.mkdir()
        port = port or free_port()
        profile = Path(profile) if profile else profile_path(product)
        if root is None:
            root = build_root(work / "root", identity_source(profile, product), root_files)
        config_path = work / "vorn-ulmar.conf"
        event_port = free_port()
        config_path.write_text(with_event_port(config if config is not None else f"zmq-port={port}\n",
                                               event_port))
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("VORN_ULMAR_EC", "VORN_ULMAR_ROOT")}
        environment["VORN_ULMAR_ROOT"] = str(root)
        if ec:
            environment["VORN_ULMAR_EC"] = str(profile)
        environment.update(env or {})
        daemon = Daemon(["-c", str(config_path), *args], environment, port, root, config_path,
                        event_port)
        started.append(daemon)
        if wait and not daemon.wait_ready():
            raise RuntimeError(f"daemon ended at start ({daemon.proc.returncode}): "
                               f"{daemon.stdout} {daemon.stderr}")
        return daemon

    yield start
    for daemon in started:
        daemon.kill()


@pytest.fixture
def daemon(start_daemon):
    """A daemon serving the default simulated product."""
    return start_daemon()


@pytest.fixture
def free_port_config():
    """A free port and a configuration text for it with extra lines."""
    def make(extra=""):
        port = free_port()
        return port, f"zmq-port={port}\n{extra}"
    return make
