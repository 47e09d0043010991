"""Desktop notifications end to end with real D-Bus peers: logind (a mock
on a private system bus) lists the sessions, each session user has a private
session bus with a mock notification server, and the real notify-send
carries the message from the daemon to it."""

import os
import pwd
import shutil

import pytest

from conftest import build_root, profile_path
from dbus_peers import Bus, Logind, Notifications, open_directory

pytestmark = pytest.mark.skipif(os.geteuid() != 0,
                                reason="reaching other users' sessions needs the daemon to run as root")

USERS = [pwd.getpwnam("nobody"), pwd.getpwnam("daemon")]


class Desktop:
    """A machine root with logind on a private system bus; `login` starts a
    user's session bus (at run/user/UID/bus of the root) with a notification
    server and lists a session for that user."""

    def __init__(self):
        self.directory = open_directory("vorn-desktop-")
        self.root = build_root(self.directory / "root", profile_path("arvel3s"))
        self.root.chmod(0o755)
        self.system_bus = Bus(self.directory / "system_bus_socket")
        self.logind = Logind(self.system_bus)
        self.peers = [self.logind]
        self.buses = [self.system_bus]

    def user_bus(self, user):
        runtime = self.root / "run" / "user" / str(user.pw_uid)
        runtime.mkdir(parents=True, exist_ok=True)
        for part in (self.root / "run", self.root / "run" / "user", runtime):
            part.chmod(0o755)
        bus = Bus(runtime / "bus")
        self.buses.append(bus)
        server = Notifications(bus)
        self.peers.append(server)
        return server

    def login(self, session_id, user, kind="x11", active=True):
        server = self.user_bus(user)
        self.logind.add_session(session_id, user.pw_uid, user.pw_name, kind, active)
        return server

    def env(self):
        # Only the standard variable leads to the private system bus. The
        # daemon's own session address leads nowhere: notify-send must not
        # inherit it.
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.system_bus.address,
                "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.directory}/no-such-bus"}

    def close(self):
        for peer in reversed(self.peers):
            peer.stop()
        for bus in reversed(self.buses):
            bus.stop()
        shutil.rmtree(self.directory, ignore_errors=True)


@pytest.fixture
def desktop():
    machine = Desktop()
    yield machine
    machine.close()


def summaries(server):
    # Notify(app_name, replaces_id, icon, summary, body, actions, hints, timeout)
    return [str(call[3]) for call in server.notify_calls()]


@pytest.mark.parametrize("text", [
    'say "hi" and \'bye\'',
    "first; second",
    "-u critical leading dash",
    "Grüße aus Köln ✓ 日本語",
    "a/b $HOME `id`",
])
def test_message_arrives_once_in_the_session(start_daemon, desktop, text):
    server = desktop.login("c1", USERS[0])
    daemon = start_daemon(root=desktop.root, env=desktop.env())
    assert daemon.ask("linux/control/SendMessage/" + text) == ""
    assert summaries(server) == [text]


@pytest.mark.parametrize("kind,active", [("tty", True), ("x11", False), (None, None)])
def test_without_a_graphical_session_nothing_is_called(start_daemon, desktop, kind, active):
    if kind is None:
        # No session at all; the user's notification server still runs.
        server = desktop.user_bus(USERS[0])
    else:
        server = desktop.login("c1", USERS[0], kind, active)
    daemon = start_daemon(root=desktop.root, env=desktop.env())
    assert daemon.ask("linux/control/SendMessage/hello") == ""
    assert server.notify_calls() == []
    assert daemon.ask("ulmar/cache/Push/alive") == "ok"


def test_every_graphical_session_receives_the_message(start_daemon, desktop):
    first = desktop.login("c1", USERS[0], "x11")
    second = desktop.login("c2", USERS[1], "wayland")
    daemon = start_daemon(root=desktop.root, env=desktop.env())
    assert daemon.ask("linux/control/SendMessage/to everyone") == ""
    assert summaries(first) == ["to everyone"]
    assert summaries(second) == ["to everyone"]
