"""Linux control end to end: UPower thresholds, power off and notifications,
with recording stand-ins for systemctl, shutdown, notify-send and last first
on PATH."""

import json
import os
import shutil
from pathlib import Path

import pytest

from dbus_peers import Bus, Logind, open_directory

FIXTURE = Path(__file__).resolve().parents[1] / "fixtures" / "upower" / "UPower.conf"
UPOWER = "etc/UPower/UPower.conf"
SESSION_UID = 65534
SESSION_USER = "nobody"

# Records its name, arguments, user and the environment it was started with
# (read from /proc: the interpreter may add to os.environ), then prints the
# text of an optional "<name>.out" file beside the record.
STAND_IN = """#!/usr/bin/python3
import json, os, sys
with open("/proc/self/environ", "rb") as f:
    env = dict(e.decode().split("=", 1) for e in f.read().split(b"\\0") if e)
with open({record!r}, "a") as out:
    out.write(json.dumps({{"name": {name!r}, "argv": sys.argv[1:], "uid": os.getuid(), "env": env}}) + "\\n")
try:
    with open({output!r}) as f:
        sys.stdout.write(f.read())
except FileNotFoundError:
    pass
"""


class StandIns:
    NAMES = ("systemctl", "shutdown", "notify-send", "last")

    def __init__(self):
        self.directory = open_directory("vorn-standins-")
        self.bin = self.directory / "bin"
        self.bin.mkdir(mode=0o755)
        self.record = self.directory / "calls.jsonl"
        self.record.touch()
        self.record.chmod(0o666)
        for name in self.NAMES:
            script = self.bin / name
            script.write_text(STAND_IN.format(record=str(self.record), name=name,
                                              output=str(self.directory / f"{name}.out")))
            script.chmod(0o755)

    def path(self):
        return f"{self.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}"

    def set_output(self, name, text):
        (self.directory / f"{name}.out").write_text(text)

    def calls(self):
        return [json.loads(line) for line in self.record.read_text().splitlines()]

    def remove(self):
        shutil.rmtree(self.directory, ignore_errors=True)


@pytest.fixture
def stand_ins():
    recorder = StandIns()
    yield recorder
    recorder.remove()


@pytest.fixture
def session_bus_env():
    """As root the daemon shows messages in the desktop sessions logind
    lists: a private system bus with one graphical session. Not as root it
    runs notify-send as itself and needs nothing."""
    if os.geteuid() != 0:
        yield {}
        return
    directory = open_directory("vorn-logind-")
    bus = Bus(directory / "system_bus_socket")
    logind = Logind(bus)
    logind.add_session("c1", SESSION_UID, SESSION_USER, "x11")
    yield {"DBUS_SYSTEM_BUS_ADDRESS": bus.address}
    logind.stop()
    bus.stop()
    shutil.rmtree(directory, ignore_errors=True)


@pytest.fixture
def control(start_daemon, stand_ins, session_bus_env):
    def start(upower=None, **kwargs):
        files = {UPOWER: upower if upower is not None else fixture_text()}
        env = {"PATH": stand_ins.path(), **session_bus_env}
        return start_daemon(root_files=files, env=env, **kwargs)
    return start


def upower_text(daemon):
    return (Path(daemon.root) / UPOWER).read_bytes().decode()


def with_lines_replaced(text, replacements):
    """`text` as the daemon must write it: every line in its place, ended by
    a newline, the lines named in `replacements` swapped."""
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return "".join(replacements.get(line, line) + "\n" for line in lines)


def fixture_text():
    # Bytes first: a text read would fold the CRLF line.
    return FIXTURE.read_bytes().decode()


def names(calls):
    return [call["name"] for call in calls]


def test_low_power_rewrites_and_restarts_once(control, stand_ins):
    daemon = control()
    original = fixture_text()
    assert daemon.ask("linux/control/LowComputerPower/20") == "ok"
    expected = with_lines_replaced(original, {"PercentageLow=10\r": "PercentageLow=20"})
    assert upower_text(daemon) == expected
    assert [(c["name"], c["argv"]) for c in stand_ins.calls()] == [("systemctl", ["restart", "upower.service"])]

    assert daemon.ask("linux/control/LowComputerPower/20") == "ok"
    assert upower_text(daemon) == expected
    assert names(stand_ins.calls()) == ["systemctl"]


def test_critical_power_sets_action_critical_and_hibernate_in_place(control, stand_ins):
    daemon = control()
    assert daemon.ask("linux/control/CriticalComputerPower/5") == "ok"
    assert upower_text(daemon) == with_lines_replaced(fixture_text(), {
        "PercentageCritical=5": "PercentageCritical=6",
        "PercentageAction=2": "PercentageAction=5",
        "CriticalPowerAction=HybridSleep": "CriticalPowerAction=Hibernate",
    })
    assert names(stand_ins.calls()) == ["systemctl"]


@pytest.mark.parametrize("request_text", [
    "linux/control/LowComputerPower/abc",
    "linux/control/LowComputerPower/-3",
    "linux/control/LowComputerPower",
    "linux/control/CriticalComputerPower/x5",
])
def test_bad_option_answers_empty_and_touches_nothing(control, stand_ins, request_text):
    daemon = control()
    assert daemon.ask(request_text) == ""
    assert upower_text(daemon) == fixture_text()
    assert stand_ins.calls() == []


@pytest.mark.parametrize("request_text", [
    "linux/control/LowComputerPower/20",
    "linux/control/CriticalComputerPower/5",
])
def test_unusable_threshold_in_file_answers_empty_and_serving_goes_on(control, stand_ins, request_text):
    broken = fixture_text().replace("PercentageLow=10", "PercentageLow=ten").replace(
        "PercentageAction=2", "PercentageAction=99999999999")
    daemon = control(upower=broken)
    assert daemon.ask(request_text) == ""
    assert upower_text(daemon) == broken
    assert stand_ins.calls() == []
    assert daemon.ask("ulmar/cache/Push/alive") == "ok"


def thresholds(low, critical, action, what="HybridSleep"):
    return (f"[UPower]\nUsePercentageForPolicy=true\nPercentageLow={low}\nPercentageCritical={critical}\n"
            f"PercentageAction={action}\nCriticalPowerAction={what}\n")


# (file, request, reply, the file afterwards, upower restarted). "ok" comes
# exactly when the file holds the requested values; upower is restarted
# exactly when the file was rewritten.
THRESHOLD_RULES = [
    # Above 100: refused.
    (thresholds(10, 5, 2), "LowComputerPower/101", "", thresholds(10, 5, 2), False),
    (thresholds(10, 5, 2), "LowComputerPower/100", "ok", thresholds(100, 5, 2), True),
    # The critical percentage (action + 1) cannot exceed 100 either.
    (thresholds(100, 5, 2), "CriticalComputerPower/99", "", thresholds(100, 5, 2), False),
    # UPower ignores percentages that are not Low > Critical > Action.
    (thresholds(10, 5, 2), "LowComputerPower/5", "", thresholds(10, 5, 2), False),
    (thresholds(10, 5, 2), "LowComputerPower/6", "ok", thresholds(6, 5, 2), True),
    (thresholds(10, 5, 2), "CriticalComputerPower/9", "", thresholds(10, 5, 2), False),
    (thresholds(10, 5, 2), "CriticalComputerPower/8", "ok", thresholds(10, 9, 8, "Hibernate"), True),
    # Keys already at their value stay, the others are still written.
    (thresholds(20, 8, 5), "CriticalComputerPower/5", "ok", thresholds(20, 6, 5, "Hibernate"), True),
    (thresholds(20, 6, 2, "Hibernate"), "CriticalComputerPower/5", "ok", thresholds(20, 6, 5, "Hibernate"), True),
    (thresholds(20, 6, 5, "Hibernate"), "CriticalComputerPower/5", "ok", thresholds(20, 6, 5, "Hibernate"), False),
    # A key holding 0 stays 0: the request is not carried out.
    (thresholds(0, 5, 2), "LowComputerPower/20", "", thresholds(0, 5, 2), False),
    (thresholds(20, 8, 0), "CriticalComputerPower/5", "", thresholds(20, 6, 0, "Hibernate"), True),
]


@pytest.mark.parametrize("before,request_text,reply,after,restarted", THRESHOLD_RULES)
def test_threshold_reply_says_what_the_file_holds(control, stand_ins, before, request_text, reply, after,
                                                  restarted):
    daemon = control(upower=before)
    assert daemon.ask("linux/control/" + request_text) == reply
    assert upower_text(daemon) == after
    assert names(stand_ins.calls()) == (["systemctl"] if restarted else [])


@pytest.mark.parametrize("request_text", ["LowComputerPower/20", "CriticalComputerPower/5"])
def test_threshold_without_a_readable_file_answers_empty(control, stand_ins, request_text):
    daemon = control()
    (Path(daemon.root) / UPOWER).unlink()
    assert daemon.ask("linux/control/" + request_text) == ""
    assert not (Path(daemon.root) / UPOWER).exists()
    assert stand_ins.calls() == []


@pytest.mark.parametrize("option", ["/80", ""])
def test_power_off_runs_shutdown_and_answers_empty(control, stand_ins, option):
    daemon = control()
    assert daemon.ask("linux/control/PowerOff" + option) == ""
    assert [(c["name"], c["argv"]) for c in stand_ins.calls()] == [("shutdown", ["-h", "now"])]


@pytest.mark.parametrize("text", [
    'say "hi" and \'bye\'',
    "first; touch /tmp/vorn-injected",
    "costs $HOME and $(id)",
    "`touch /tmp/vorn-injected`",
    "-u critical leading dash",
    "",
    "a/b c/d",
])
def test_send_message_runs_notify_send_once_with_exactly_the_text(control, stand_ins, text):
    if os.path.exists("/tmp/vorn-injected"):
        os.unlink("/tmp/vorn-injected")
    daemon = control()
    assert daemon.ask("linux/control/SendMessage/" + text) == ""
    calls = stand_ins.calls()
    assert [(c["name"], c["argv"]) for c in calls] == [("notify-send", ["--", text])]
    assert not os.path.exists("/tmp/vorn-injected")
    if os.geteuid() == 0:
        # Shown in the session as its user, with only that user's bus.
        assert calls[0]["uid"] == SESSION_UID
        assert list(calls[0]["env"]) == ["DBUS_SESSION_BUS_ADDRESS"]
        assert calls[0]["env"]["DBUS_SESSION_BUS_ADDRESS"] == \
            f"unix:path={daemon.root}/run/user/{SESSION_UID}/bus"


def test_send_message_without_notify_send_answers_empty_and_serving_goes_on(start_daemon, stand_ins,
                                                                            session_bus_env):
    (stand_ins.bin / "notify-send").unlink()
    daemon = start_daemon(env={"PATH": str(stand_ins.bin), **session_bus_env})
    assert daemon.ask("linux/control/SendMessage/hello") == ""
    assert daemon.ask("ulmar/cache/Push/alive") == "ok"
    assert stand_ins.calls() == []


@pytest.mark.parametrize("last_output,account", [
    ("", "-"),
    ("\nwtmp begins Mon Mar  4 11:02:19 2024\n", "-"),
    ("operator pts/0        10.0.0.7         Tue Mar  5 09:12   still logged in\n"
     "reboot   system boot  6.1.0-18-amd64   Tue Mar  5 09:10   still running\n"
     "\nwtmp begins Mon Mar  4 11:02:19 2024\n", "operator"),
])
def test_account_is_the_first_user_of_last(control, stand_ins, last_output, account):
    stand_ins.set_output("last", last_output)
    daemon = control()
    assert daemon.ask("linux/query/Account") == account
    assert names(stand_ins.calls()) == ["last"]
