"""ulmarctl against a real vorn-ulmar on simulated products: one request in
both forms, empty replies and --strict, the status overview as text and JSON,
the endpoint from a configuration file, a daemon that does not answer, and
command-line errors."""

import json
import re
import subprocess
import time

import pytest
import zmq

from conftest import BUILD, REPO, free_port

ULMARCTL = BUILD / "ulmarctl"
NO_REPLY = 2
STRICT_EMPTY = 1
USAGE = 64


def ulmarctl(*args, timeout=20):
    return subprocess.run([str(ULMARCTL), *args], capture_output=True, text=True, timeout=timeout)


def at(daemon):
    return ["--endpoint", daemon.endpoint]


# Requests whose reply on the simulated product is fixed (not sampled).
REQUESTS = [
    "computer/query/SerialNumber",
    "computer/query/ECVersion",
    "computer/query/AdaptorStatus",
    "battery/query/RemainPercent",
    "battery/query/RemainPercent/1",
    "battery/query/Current/1",
    "computer/query/UlmarVersion",
]


@pytest.mark.parametrize("request_text", REQUESTS)
def test_one_request_prints_the_reply_and_a_newline(daemon, request_text):
    expected = daemon.ask(request_text)
    assert expected != ""
    joined = ulmarctl(*at(daemon), request_text)
    words = ulmarctl(*at(daemon), *request_text.split("/"))
    for result in (joined, words):
        assert (result.returncode, result.stdout, result.stderr) == (0, expected + "\n", "")


def test_option_text_keeps_blanks_slashes_and_leading_dashes(daemon):
    for text in ("a b/c", "-x", "--strict"):
        pushed = ulmarctl(*at(daemon), "--", "ulmar", "cache", "Push", text)
        assert pushed.stdout == "ok\n", text
        assert ulmarctl(*at(daemon), "ulmar/cache/Pop").stdout == text + "\n"
        assert daemon.ask("ulmar/cache/Pop") == text


# (request, --strict given, exit status); the replies are empty or not as
# the daemon itself answers them, checked first.
EMPTY_CASES = [
    ("battery/query/Brightness", False, 0),
    ("battery/query/Brightness", True, STRICT_EMPTY),
    ("computer/query/NoSuchWord", True, STRICT_EMPTY),
    ("computer/query/SerialNumber", True, 0),
]


@pytest.mark.parametrize("request_text,strict,status", EMPTY_CASES)
def test_empty_reply_prints_nothing_and_strict_makes_it_fail(daemon, request_text, strict, status):
    expected = daemon.ask(request_text)
    result = ulmarctl(*at(daemon), *(["--strict"] if strict else []), request_text)
    assert result.returncode == status
    assert result.stdout == (expected + "\n" if expected else "")


# Values of the overview that do not change while the daemon runs, by section.
FIXED_SECTIONS = ("identity", "power", "panel")
SAMPLED_SECTIONS = ("system", "network")
BATTERY_WORDS = ["RemainPercent", "DesignCapacity", "FullChargeCapacity", "RemainingCapacity",
                 "Voltage", "Current", "Status", "Temperature", "Cyclecount", "Protection"]
REQUIRED = {
    "identity": ["SerialNumber", "ProductName", "SDKVersion", "ECVersion", "BIOSVersion"],
    "power": ["AdaptorStatus"],
    "panel": ["Touch", "BackLight"],
    "system": ["CpuUsage", "DiskRead", "DiskWrite", "DiskLifespan"],
    "network": ["IP", "WLANSSID", "WLANSignal", "NetworkSend", "NetworkReceive"],
}
SUBJECT = {"identity": "computer", "power": "computer", "panel": "computer",
           "system": "linux", "network": "linux"}


def status_json(daemon, *extra):
    result = ulmarctl(*at(daemon), "status", "--json", *extra)
    assert result.stderr == ""
    return result, json.loads(result.stdout)


@pytest.mark.parametrize("product", ["arvel3s", "kx101"])
def test_status_json_holds_the_daemons_values(start_daemon, product):
    daemon = start_daemon(product=product)
    result, status = status_json(daemon)
    assert result.returncode == 0
    for section, words in REQUIRED.items():
        assert set(words) <= set(status[section]["raw"]), section
    for section in FIXED_SECTIONS:
        for word, value in status[section]["raw"].items():
            reply = daemon.ask(f"computer/query/{word}")
            assert value == (reply or None), (section, word)
    assert [b["index"] for b in status["batteries"]] == [0, 1]
    for battery in status["batteries"]:
        assert set(BATTERY_WORDS) <= set(battery["raw"])
        option = "/1" if battery["index"] == 1 else ""
        for word in BATTERY_WORDS:
            reply = daemon.ask(f"battery/query/{word}{option}")
            assert battery["raw"][word] == (reply or None), (battery["index"], word)
    assert status["system"]["host_name"] == status["system"]["raw"]["HostName"] \
        == daemon.ask("linux/query/HostName")


def test_status_text_shows_every_json_value_and_not_available_for_empty(daemon):
    _, status = status_json(daemon)
    text = ulmarctl(*at(daemon), "status")
    assert text.returncode == 0
    # Sections in JSON order, each value in the order of its raw replies (a
    # battery adds its health and time after them); texts are shown as
    # written, empty replies as "not available". The sampled sections
    # (figures of the monitors, which may change between the two calls) count
    # only by number.
    blocks = [block.splitlines() for block in text.stdout.split("\n\n")]
    entries = [(section, entry) for section, content in status.items()
               for entry in (content if isinstance(content, list) else [content])]
    assert len(blocks) == len(entries)
    empty_seen = False
    for (section, entry), block in zip(entries, blocks):
        shown = [line.split(":", 1)[1].strip() for line in block[1:]]
        raw = list(entry["raw"].values())
        assert len(shown) >= len(raw), section
        for value, line in zip(raw, shown):
            if value is None and section not in SAMPLED_SECTIONS:
                empty_seen = True
                assert line == "not available", section
            if section == "identity":
                assert line == value
    assert empty_seen, "the simulated product leaves some values empty"


def test_status_strict_fails_when_a_value_is_not_available(daemon):
    result, status = status_json(daemon, "--strict")
    assert result.returncode == STRICT_EMPTY
    assert status["power"]["raw"]["PowerSupplyModel"] is None
    assert status["power"]["power_supply_model"] is None


def test_endpoint_comes_from_the_configuration_file(start_daemon, tmp_path):
    port = free_port()
    daemon = start_daemon(config=f"zmq-address=*\nzmq-port={port}\n", port=port)
    result = ulmarctl("-c", str(daemon.config), "computer/query/SerialNumber")
    assert result.stdout == daemon.ask("computer/query/SerialNumber") + "\n"
    # --endpoint wins over the file.
    other = tmp_path / "other.conf"
    other.write_text(f"zmq-port={free_port()}\n")
    result = ulmarctl("-c", str(other), *at(daemon), "computer/query/SerialNumber")
    assert result.returncode == 0


@pytest.fixture
def silent_peer():
    """A ZeroMQ REP socket that takes requests and never answers."""
    context = zmq.Context.instance()
    sock = context.socket(zmq.REP)
    sock.setsockopt(zmq.LINGER, 0)
    port = sock.bind_to_random_port("tcp://127.0.0.1")
    yield f"tcp://127.0.0.1:{port}"
    sock.close()


@pytest.mark.parametrize("command", [["computer/query/SerialNumber"], ["status"], ["status", "--json"]])
@pytest.mark.parametrize("peer", ["nothing_listening", "silent_peer"])
def test_no_reply_ends_with_status_2_after_the_timeout(request, peer, command):
    endpoint = (request.getfixturevalue("silent_peer") if peer == "silent_peer"
                else f"tcp://127.0.0.1:{free_port()}")
    timeout_ms = 400
    started = time.monotonic()
    result = ulmarctl("--endpoint", endpoint, "--timeout", str(timeout_ms), *command, timeout=10)
    elapsed = time.monotonic() - started
    assert result.returncode == NO_REPLY
    assert result.stdout == ""
    lines = result.stderr.splitlines()
    assert len(lines) == 1 and endpoint in lines[0] and str(timeout_ms) in lines[0]
    assert elapsed >= timeout_ms / 1000 * 0.9, "it waited for the reply"


USAGE_CASES = [
    ("no_request", []),
    ("unknown_option", ["--verbose", "status"]),
    ("bad_timeout", ["--timeout", "soon", "status"]),
    ("json_without_status", ["--json", "computer/query/SerialNumber"]),
    ("unreadable_config", ["-c", "/nonexistent/vorn-ulmar.conf", "status"]),
    ("bad_endpoint", ["--endpoint", "nonsense", "status"]),
]


@pytest.mark.parametrize("args", [c[1] for c in USAGE_CASES], ids=[c[0] for c in USAGE_CASES])
def test_command_line_errors_explain_on_one_line(args):
    result = ulmarctl(*args)
    assert result.returncode == USAGE
    assert result.stdout == ""
    assert len(result.stderr.splitlines()) == 1 and result.stderr.startswith("ulmarctl: ")


def test_help_lists_every_command_word_under_a_subject_and_verb():
    header = (REPO / "src" / "protocol" / "CommandWords.h").read_text()
    words = set(re.findall(r"X\((\w+), \d+\)", header))
    pairs = set(re.findall(r'\{"(\w+)", "(\w+)", action\w+\}', header))
    assert len(words) > 50 and len(pairs) == 6
    result = ulmarctl("--help")
    assert result.returncode == 0
    listed = set()
    headings = set()
    current = None
    for line in result.stdout.splitlines():
        heading = re.fullmatch(r"(\w+) (\w+):", line)
        if heading:
            current = heading.groups()
            headings.add(current)
        elif current and line.startswith("  "):
            listed.add(line.split()[0])
    assert headings == pairs
    assert listed == words
