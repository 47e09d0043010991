"""Who may change the machine, end to end: users and a group the tests create,
clients run as those users over TCP loopback and over the Unix socket, a peer
in a network namespace of its own. Controls are checked where they land: the
shutdown and systemctl stand-ins, the UPower file, the controller's switch
read back through its query."""

import grp
import os
import pwd
import re
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from conftest import DAEMON, PYTHON, REPO, SIM, build_root, free_port
from dbus_peers import open_directory
from test_linux_control import UPOWER, stand_ins  # noqa: F401 (the fixture)

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="creates users and namespaces: needs root")

SUFFIX = str(os.getpid() % 100000)
GROUP = "vtgrp" + SUFFIX
OUTSIDER = "vtout" + SUFFIX
MEMBER = "vtin" + SUFFIX

# One request, one reply; "<no reply>" when none comes (a socket the user may
# not open, for one).
CLIENT = """
import sys, zmq
s = zmq.Context().socket(zmq.REQ)
s.setsockopt(zmq.LINGER, 0)
s.setsockopt(zmq.RCVTIMEO, int(sys.argv[3]))
s.connect(sys.argv[1])
s.send(sys.argv[2].encode())
try:
    sys.stdout.write(s.recv().decode())
except zmq.Again:
    sys.stdout.write("<no reply>")
"""


class User:
    def __init__(self, name):
        entry = pwd.getpwnam(name)
        self.name = name
        self.uid = entry.pw_uid
        self.gid = entry.pw_gid
        self.groups = os.getgrouplist(name, entry.pw_gid)

    def ask(self, endpoint, text, timeout_ms=10000, prefix=()):
        """The reply of the daemon to one request sent as this user."""
        done = subprocess.run([*prefix, PYTHON, "-c", CLIENT, endpoint, text, str(timeout_ms)],
                              user=self.uid, group=self.gid, extra_groups=self.groups,
                              capture_output=True, text=True, timeout=30)
        assert done.returncode == 0, done.stderr
        return done.stdout


ROOT = type("Root", (), {})()


@pytest.fixture(scope="module")
def users():
    """An outsider and a member of the test's control group, removed again
    afterwards."""
    if os.geteuid() != 0:
        pytest.skip("needs root")
    subprocess.run(["groupadd", GROUP], check=True)
    created = []
    try:
        for name, extra in ((OUTSIDER, []), (MEMBER, ["-G", GROUP])):
            subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", *extra, name],
                           check=True)
            created.append(name)
        yield {"outsider": User(OUTSIDER), "member": User(MEMBER), "root": User("root")}
    finally:
        for name in created:
            subprocess.run(["userdel", name], check=False)
        subprocess.run(["groupdel", GROUP], check=False)


@pytest.fixture
def served(start_daemon, stand_ins):
    """A daemon on TCP loopback and a Unix socket, logging at info, with the
    stand-ins first on PATH; `group` is its control-group line."""
    directories = []

    def start(group=GROUP, address=None, extra=""):
        run_dir = open_directory("vorn-access-")
        directories.append(run_dir)
        socket_path = run_dir / "ulmar.sock"
        port = free_port()
        log = run_dir / "vorn-ulmar.log"
        config = f"zmq-port={port}\nzmq-ipc={socket_path}\ncontrol-group={group}\n{extra}"
        if address:
            config += f"zmq-address={address}\n"
        daemon = start_daemon(config=config, port=port, args=("-l", str(log)),
                              env={"PATH": stand_ins.path()})
        # The Unix socket is bound right after the TCP port the start waited for.
        deadline = time.monotonic() + 10
        while not socket_path.exists() and time.monotonic() < deadline:
            time.sleep(0.02)
        daemon.ipc = f"ipc://{socket_path}"
        daemon.socket_path = socket_path
        daemon.log = log
        return daemon

    yield start
    for directory in directories:
        shutil.rmtree(directory, ignore_errors=True)


def upower(daemon):
    return (Path(daemon.root) / UPOWER).read_text()


def endpoint_of(daemon, transport):
    return daemon.endpoint if transport == "tcp" else daemon.ipc


def open_socket_to_everyone(daemon, transport):
    """The daemon's own check, not the file's mode, is what is tested over
    the Unix socket: let every user reach it."""
    if transport == "ipc":
        daemon.socket_path.chmod(0o666)


def wait_for_log(daemon, pattern, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        text = daemon.log.read_text(errors="replace") if daemon.log.exists() else ""
        if re.search(pattern, text):
            return text
        time.sleep(0.05)
    raise AssertionError(f"no log line matching {pattern!r} in:\n{text}")


def assert_refused_everything(daemon, stand_ins, who, endpoint, uid_text, prefix=()):
    before = upower(daemon)
    assert who.ask(endpoint, "computer/query/Touch", prefix=prefix) == "On"
    assert who.ask(endpoint, "ulmar/cache/Push/from " + uid_text, prefix=prefix) == "ok"
    assert who.ask(endpoint, "ulmar/cache/Pop", prefix=prefix) == "from " + uid_text
    assert who.ask(endpoint, "linux/control/PowerOff/20", prefix=prefix) == ""
    assert who.ask(endpoint, "linux/control/LowComputerPower/17", prefix=prefix) == ""
    assert who.ask(endpoint, "linux/control/CriticalComputerPower/3", prefix=prefix) == ""
    assert who.ask(endpoint, "linux/control/SendMessage/hello", prefix=prefix) == ""
    assert who.ask(endpoint, "computer/control/Touch/0", prefix=prefix) == ""
    assert who.ask(endpoint, "computer/control/Brightness/5", prefix=prefix) == ""
    assert stand_ins.calls() == []
    assert upower(daemon) == before
    assert who.ask(endpoint, "computer/query/Touch", prefix=prefix) == "On"
    for word in ("linux/control/PowerOff", "linux/control/LowComputerPower", "computer/control/Touch"):
        wait_for_log(daemon, rf"Refused {word} for uid {uid_text}: ")


def assert_carried_out(daemon, stand_ins, who, endpoint):
    assert who.ask(endpoint, "linux/control/PowerOff/20") == ""
    assert who.ask(endpoint, "linux/control/LowComputerPower/17") == "ok"
    assert who.ask(endpoint, "computer/control/Touch/0") == "ok"
    assert [(c["name"], c["argv"]) for c in stand_ins.calls()] == [
        ("shutdown", ["-h", "now"]), ("systemctl", ["restart", "upower.service"])]
    assert "PercentageLow=17\n" in upower(daemon)
    assert who.ask(endpoint, "computer/query/Touch") == "Off"
    assert "Refused" not in daemon.log.read_text(errors="replace")


@pytest.mark.parametrize("transport", ["tcp", "ipc"])
def test_outsider_may_ask_but_not_change(served, stand_ins, users, transport):
    daemon = served()
    open_socket_to_everyone(daemon, transport)
    outsider = users["outsider"]
    assert_refused_everything(daemon, stand_ins, outsider, endpoint_of(daemon, transport), str(outsider.uid))


@pytest.mark.parametrize("transport", ["tcp", "ipc"])
@pytest.mark.parametrize("role", ["member", "root"])
def test_member_and_root_may_change(served, stand_ins, users, transport, role):
    daemon = served()
    assert_carried_out(daemon, stand_ins, users[role], endpoint_of(daemon, transport))


@pytest.mark.parametrize("transport", ["tcp", "ipc"])
def test_star_lets_everyone_change(served, stand_ins, users, transport):
    daemon = served(group="*")
    assert assert_mode(daemon) == 0o666
    assert_carried_out(daemon, stand_ins, users["outsider"], endpoint_of(daemon, transport))


def assert_mode(daemon):
    return daemon.socket_path.stat().st_mode & 0o7777


def test_unix_socket_is_for_root_and_the_group_only(served, users):
    daemon = served()
    info = daemon.socket_path.stat()
    assert info.st_mode & 0o7777 == 0o660
    assert info.st_uid == 0
    assert info.st_gid == grp.getgrnam(GROUP).gr_gid
    assert users["outsider"].ask(daemon.ipc, "computer/query/Touch", timeout_ms=500) == "<no reply>"
    assert users["member"].ask(daemon.ipc, "computer/query/Touch") == "On"


def test_new_member_counts_without_a_restart(served, stand_ins, users):
    daemon = served()
    outsider = users["outsider"]
    assert outsider.ask(daemon.endpoint, "computer/control/Touch/0") == ""
    subprocess.run(["gpasswd", "-a", OUTSIDER, GROUP], check=True, capture_output=True)
    try:
        assert outsider.ask(daemon.endpoint, "computer/control/Touch/0") == "ok"
    finally:
        subprocess.run(["gpasswd", "-d", OUTSIDER, GROUP], check=True, capture_output=True)
    assert outsider.ask(daemon.endpoint, "computer/control/Touch/1") == ""


@pytest.fixture
def namespace():
    """A network namespace joined to this one by a veth pair: the host end
    10.213.7.1, the namespace's 10.213.7.2."""
    name = "vornacc" + SUFFIX
    host_end, ns_end = "vah" + SUFFIX, "van" + SUFFIX
    subprocess.run(["ip", "netns", "add", name], check=True)
    try:
        for command in (["ip", "link", "add", host_end, "type", "veth", "peer", "name", ns_end],
                        ["ip", "link", "set", ns_end, "netns", name],
                        ["ip", "addr", "add", "10.213.7.1/24", "dev", host_end],
                        ["ip", "link", "set", host_end, "up"],
                        ["ip", "-n", name, "addr", "add", "10.213.7.2/24", "dev", ns_end],
                        ["ip", "-n", name, "link", "set", ns_end, "up"],
                        ["ip", "-n", name, "link", "set", "lo", "up"]):
            subprocess.run(command, check=True)
        yield name
    finally:
        subprocess.run(["ip", "link", "del", host_end], check=False, capture_output=True)
        subprocess.run(["ip", "netns", "del", name], check=False)


def test_peer_in_another_network_namespace_is_refused_changes(served, stand_ins, users, namespace):
    daemon = served(address="*")
    daemon.endpoint = f"tcp://10.213.7.1:{daemon.port}"
    # Root in its own namespace is no user the daemon can establish.
    assert_refused_everything(daemon, stand_ins, users["root"], daemon.endpoint, "unknown",
                              prefix=("ip", "netns", "exec", namespace))
    assert users["root"].ask(daemon.endpoint, "computer/control/Touch/0") == "ok"


def test_make_run_serves_the_developer_who_started_it(users):
    """`make run` as someone who is not root: the packaged configuration with
    its socket in a folder of the developer's, a group that may not exist;
    the developer's own client still changes the machine, nobody else's."""
    developer, stranger = users["outsider"], users["member"]
    work = open_directory("vorn-run-")
    try:
        root = build_root(work / "root", SIM / "arvel3s.json")
        subprocess.run(["chown", "-R", f"{developer.uid}:{developer.gid}", str(work)], check=True)
        port = free_port()
        example = (REPO / "packaging" / "vorn-ulmar.conf").read_text()
        assert re.search(r"^zmq-ipc=", example, re.MULTILINE)
        config = work / "run.conf"
        config.write_text(re.sub(r"^zmq-ipc=.*$", f"zmq-ipc={work}/ulmar.sock", example, flags=re.MULTILINE)
                          .replace("zmq-port=5650", f"zmq-port={port}"))
        env = dict(os.environ, VORN_ULMAR_ROOT=str(root), VORN_ULMAR_EC=str(SIM / "arvel3s.json"))
        daemon = subprocess.Popen([str(DAEMON), "-c", str(config)], env=env, user=developer.uid,
                                  group=developer.gid, extra_groups=developer.groups,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            endpoint = f"tcp://127.0.0.1:{port}"
            deadline = time.monotonic() + 10
            while developer.ask(endpoint, "computer/query/Touch", timeout_ms=300) != "On":
                assert daemon.poll() is None and time.monotonic() < deadline
            for target in (endpoint, f"ipc://{work}/ulmar.sock"):
                assert developer.ask(target, "computer/control/Touch/0") == "ok"
                assert developer.ask(target, "computer/control/Touch/1") == "ok"
            assert stranger.ask(endpoint, "computer/control/Touch/0") == ""
            assert developer.ask(endpoint, "computer/query/Touch") == "On"
        finally:
            daemon.terminate()
            daemon.wait(timeout=10)
    finally:
        shutil.rmtree(work, ignore_errors=True)
