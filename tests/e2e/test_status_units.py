"""`ulmarctl status` in units people read, as text and JSON, on every
simulated product: the battery figures compared with values computed from
the product's profile, the other values with the daemon's own replies."""

import json
import math

import pytest

from conftest import SIM
from expected_figures import BATTERY_WORDS, battery_replies, exact, for_people, whole
from test_ulmarctl import at, ulmarctl

PRODUCTS = sorted(p.stem for p in SIM.glob("*.json"))

# JSON key -> (word, conversion of the reply) of the computer values.
COMPUTER = {
    "identity": {"serial_number": "SerialNumber", "product_name": "ProductName", "bios_version": "BIOSVersion"},
    "power": {"adaptor_online": "AdaptorStatus"},
    "panel": {"touch_on": "Touch", "backlight_on": "BackLight"},
}
FLAGS = {"Plugin": True, "Plugout": False, "On": True, "Off": False}


def status_json(daemon):
    result = ulmarctl(*at(daemon), "status", "--json")
    assert result.stderr == ""
    return json.loads(result.stdout)


def same(got, want, key):
    if want is None or isinstance(want, bool) or isinstance(got, bool):
        assert got == want, key
    else:
        assert isinstance(got, (int, float)) and not isinstance(got, bool), key
        assert math.isclose(got, float(want), rel_tol=1e-12, abs_tol=1e-12), (key, got, float(want))


@pytest.mark.parametrize("product", PRODUCTS)
def test_status_json_gives_numbers_in_their_units_and_the_raw_replies(start_daemon, product):
    daemon = start_daemon(product=product)
    status = status_json(daemon)
    for battery in (0, 1):
        replies = battery_replies(product, battery)
        shown = status["batteries"][battery]
        assert shown["index"] == battery
        assert shown["raw"] == {w: replies[w] or None for w in BATTERY_WORDS}
        wanted = exact(replies)
        for key in ("time_to_empty_s", "time_to_full_s"):
            wanted[key] = None if wanted[key] is None else whole(wanted[key])
        for key, value in wanted.items():
            same(shown[key], value, (battery, key))
    for section, keys in COMPUTER.items():
        for key, word in keys.items():
            reply = daemon.ask(f"computer/query/{word}")
            assert status[section]["raw"][word] == (reply or None)
            assert status[section][key] == (FLAGS.get(reply, reply) if reply else None), key
    assert status["system"]["raw"]["DiskLifespan"] is not None
    if status["system"]["raw"]["DiskLifespan"] == "-1.00":
        assert status["system"]["disk_life_percent"] is None


def sections(text):
    """{title: {label: value}} of the text overview."""
    result, current = {}, None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            current = result.setdefault(line, {})
        elif line.strip():
            label, value = line.strip().split(":", 1)
            current[label] = value.strip()
    return result


@pytest.mark.parametrize("product", PRODUCTS)
def test_status_text_shows_units_and_says_what_is_not_available(start_daemon, product):
    daemon = start_daemon(product=product)
    result = ulmarctl(*at(daemon), "status")
    assert result.returncode == 0 and result.stderr == ""
    shown = sections(result.stdout)
    for battery in (0, 1):
        assert shown[f"Battery {battery}"] == for_people(battery_replies(product, battery)), battery
    adaptor = daemon.ask("computer/query/AdaptorStatus")
    assert shown["Power"]["AC adaptor"] == {"Plugin": "plugged in", "Plugout": "unplugged", "": "not available"}[adaptor]
    disk = daemon.ask("linux/query/DiskLifespan")
    if disk == "-1.00":
        assert shown["System"]["Disk life left (%)"] == "not available"
    assert "-1.00" not in result.stdout


KNOWN = [
    # The figures the issue names, on the Arvel 3S battery 0: 3006 (0.1 K),
    # 16420 mV, -850 mA, 4360 of 5010 mAh, design 5200 mAh.
    ("Temperature", "27.5 °C"),
    ("Voltage", "16.42 V"),
    ("Current", "-0.850 A"),
    ("Remaining percent", "87 %"),
    ("Health", "96.3 %"),
    ("Time to empty", "5 h 8 min"),
]


def test_status_text_of_the_arvel3s_first_battery(daemon):
    shown = sections(ulmarctl(*at(daemon), "status").stdout)["Battery 0"]
    for label, value in KNOWN:
        assert shown[label] == value, label
    assert "Time to full" not in shown
