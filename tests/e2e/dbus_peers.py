"""Real D-Bus peers for the end-to-end tests: private buses run by
dbus-daemon, and python3-dbusmock's logind and notification server on them."""

import os
import subprocess
import tempfile
import time
from pathlib import Path

import dbus

PYTHON = "/usr/bin/python3"

# Any local user may connect: the daemon (root) and the session user both use
# the same private buses.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


def wait_for(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


def open_directory(prefix):
    """A fresh directory every local user can enter (stand-ins and buses
    are used by the session user too)."""
    path = Path(tempfile.mkdtemp(prefix=prefix))
    path.chmod(0o755)
    return path


class Bus:
    """A dbus-daemon listening on a socket at `socket_path`."""

    def __init__(self, socket_path):
        self.socket_path = Path(socket_path)
        self.socket_path.parent.mkdir(parents=True, exist_ok=True)
        handle, config = tempfile.mkstemp(suffix=".conf")
        os.close(handle)
        self._config = Path(config)
        self._config.write_text(BUS_CONFIG.format(path=self.socket_path))
        self.proc = subprocess.Popen(["dbus-daemon", "--nofork", "--config-file", str(self._config)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_for(lambda: self.socket_path.exists() or self.proc.poll() is not None,
                 f"bus at {self.socket_path}")
        if self.proc.poll() is not None:
            raise RuntimeError(self.proc.stderr.read().decode())
        self.socket_path.chmod(0o777)
        self.address = f"unix:path={self.socket_path}"

    def connection(self):
        return dbus.bus.BusConnection(self.address)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)
        self._config.unlink()


class Mock:
    """A python3-dbusmock template serving on `bus`."""

    def __init__(self, bus, template, name, path, system):
        self.bus = bus
        self.name = name
        self.path = path
        variable = "DBUS_SYSTEM_BUS_ADDRESS" if system else "DBUS_SESSION_BUS_ADDRESS"
        env = dict(os.environ, **{variable: bus.address})
        self.proc = subprocess.Popen(
            [PYTHON, "-m", "dbusmock", "--template", template, "--system" if system else "--session"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.connection = bus.connection()
        wait_for(lambda: self.connection.name_has_owner(name), f"{name} on {bus.address}")

    def object(self, path=None):
        return self.connection.get_object(self.name, path or self.path)

    def mock(self, path=None):
        return dbus.Interface(self.object(path), "org.freedesktop.DBus.Mock")

    def stop(self):
        self.connection.close()
        self.proc.terminate()
        self.proc.wait(timeout=5)


class Logind(Mock):
    def __init__(self, bus):
        super().__init__(bus, "logind", "org.freedesktop.login1", "/org/freedesktop/login1", system=True)

    def add_session(self, session_id, uid, user, kind="x11", active=True):
        path = self.mock().AddSession(session_id, "seat0", dbus.UInt32(uid), user, active)
        self.mock(path).UpdateProperties("org.freedesktop.login1.Session", {"Type": kind})
        return path


class Notifications(Mock):
    def __init__(self, bus):
        super().__init__(bus, "notification_daemon", "org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", system=False)

    def notify_calls(self):
        """The arguments of every Notify call so far."""
        return [list(args) for _, args in self.mock().GetMethodCalls("Notify")]
