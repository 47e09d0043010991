"""Linux query end to end: the monitors start with the first Linux query and
answer measured values from the next window on; account and host name come
from the system."""

import fcntl
import os
import re
import signal
import socket
import struct
import threading
import time

import pytest

SIOCGIFADDR = 0x8915
WINDOW = 7.0  # one measuring cycle: Prepare, five idle seconds, Capture


def machine_ipv4_addresses():
    """The IPv4 addresses the kernel has on this machine's interfaces."""
    found = set()
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for _, name in socket.if_nameindex():
            try:
                reply = fcntl.ioctl(s.fileno(), SIOCGIFADDR, struct.pack("256s", name.encode()[:15]))
            except OSError:
                continue
            found.add(socket.inet_ntoa(reply[20:24]))
    return found


def write_atomically(path, text):
    """Replaces the file at once, so the daemon never reads half of it."""
    scratch = path.with_name(path.name + ".new")
    scratch.write_text(text)
    os.replace(scratch, path)


def poll(daemon, message, done, timeout):
    """Asks until `done(reply)` holds or `timeout` seconds passed; the last reply."""
    deadline = time.monotonic() + timeout
    reply = daemon.ask(message)
    while not done(reply) and time.monotonic() < deadline:
        time.sleep(0.25)
        reply = daemon.ask(message)
    return reply


# Per-processor lines come first and would give other answers if read.
STAT_BEFORE = ("cpu0 0 0 0 0 0 0 0 0 0 0\ncpu  1000 0 1000 8000 0 0 0 0 0 0\n"
               "cpu1 0 0 0 0 0 0 0 0 0 0\nintr 0\nctxt 0\n")


@pytest.mark.parametrize("user,system,idle,iowait,usage", [
    (300, 100, 580, 20, "42"),
    (300, 300, 0, 0, "100"),
    (450, 149, 1, 0, "99"),
])
def test_cpu_usage_is_zero_at_once_and_measured_one_window_later(start_daemon, user, system, idle, iowait,
                                                                  usage):
    daemon = start_daemon(root_files={"proc/stat": STAT_BEFORE})
    stat = daemon.root / "proc" / "stat"
    started = time.monotonic()
    assert daemon.ask("linux/query/CpuUsage") == "0"
    # The window opened at once with STAT_BEFORE; advance the counters in it.
    time.sleep(2.0)
    write_atomically(stat, f"cpu0 900 0 0 0 0 0 0 0 0 0\ncpu  {1000 + user} 0 {1000 + system} "
                           f"{8000 + idle} {iowait} 0 0 0 0 0\ncpu1 0 0 0 900 0 0 0 0 0 0\n")
    time.sleep(max(0.0, started + WINDOW + 0.5 - time.monotonic()))
    assert daemon.ask("linux/query/CpuUsage") == usage


def test_host_name_is_the_systems(daemon):
    assert daemon.ask("linux/query/HostName") == socket.gethostname()


def test_ip_is_an_address_of_this_machine(daemon):
    addresses = machine_ipv4_addresses() - {"127.0.0.1"}
    if not addresses:
        pytest.skip("this machine has no IPv4 address besides loopback")
    reply = poll(daemon, "linux/query/IP", lambda r: r != "", 5.0)
    assert reply in addresses


def test_every_command_word_answers(daemon):
    daemon.ask("linux/query/CpuUsage")  # starts the monitors
    time.sleep(1.0)
    for word in ("NetworkSend", "NetworkReceive", "CpuUsage", "DiskRead", "DiskWrite"):
        assert re.fullmatch(r"\d+", daemon.ask(f"linux/query/{word}")), word
    assert re.fullmatch(r"-?\d+", daemon.ask("linux/query/WLANSignal"))
    assert re.fullmatch(r"-1\.00|\d{1,3}\.\d\d", daemon.ask("linux/query/DiskLifespan"))
    assert re.fullmatch(r"[^ ]+", daemon.ask("linux/query/Account"))
    assert isinstance(daemon.ask("linux/query/WLANSSID"), str)


@pytest.mark.parametrize("word", ["GetTemperature1", "PowerSupplyModel", "PowerSupplyVout", "SerialNumber",
                                  "UlmarVersion", "RemainPercent"])
def test_words_outside_the_linux_query_answer_empty(daemon, word):
    assert daemon.ask(f"linux/query/{word}") == ""


def test_wired_machine_answers_no_wireless(daemon):
    if any(os.path.isdir(f"/sys/class/net/{n}/wireless") for _, n in socket.if_nameindex()):
        pytest.skip("this machine has a wireless interface")
    assert poll(daemon, "linux/query/WLANSignal", lambda r: r == "-1", 5.0) == "-1"
    assert daemon.ask("linux/query/WLANSSID") == ""


def test_disk_write_rises_while_a_file_is_written(daemon, tmp_path):
    assert daemon.ask("linux/query/DiskWrite") == "0"
    stop = threading.Event()

    def writer():
        block = os.urandom(1 << 20)
        with open(tmp_path / "busy.bin", "wb") as out:
            while not stop.is_set():
                for _ in range(4):
                    out.write(block)
                out.flush()
                os.fsync(out.fileno())
                out.seek(0)
                time.sleep(0.05)

    thread = threading.Thread(target=writer, daemon=True)
    thread.start()
    try:
        reply = poll(daemon, "linux/query/DiskWrite", lambda r: r != "0", 2 * WINDOW + 1.0)
    finally:
        stop.set()
        thread.join(timeout=10)
    assert int(reply) > 0


def test_stop_with_monitors_running_is_clean(daemon):
    assert daemon.ask("linux/query/CpuUsage") == "0"
    time.sleep(1.5)  # threads in their sleep between ticks
    daemon.signal(signal.SIGTERM)
    assert daemon.wait(timeout=10) == 0
