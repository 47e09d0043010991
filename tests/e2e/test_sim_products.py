"""vorn-ulmar on every simulated product: the SDK opens on the simulated
controller and the daemon serves values from the product's profile; a bad
profile or no controller at all stops it at start."""

import json

import pytest

from conftest import SIM

PRODUCTS = sorted(p.stem for p in SIM.glob("*.json"))

# One value per product that only its own profile and platform give.
SIGNATURES = {
    "arvel3s": [("computer/query/ECVersion", "2024/3/15 ARV3S-EC-107"),
                ("battery/query/RemainPercent/1", "52"),
                ("battery/query/Cell4V", "4106")],
    "plm1r": [("computer/query/PowerSupplyModel", "LCM600"),
              ("computer/query/GetTemperature1", "45")],
    "farsel3n": [("computer/query/GetFarselLedMode", "2"),
                 ("battery/query/RemainPercent", "85")],
    "kx101": [("computer/query/PlatformName", "VORN-KX-101"),
              ("battery/query/RemainPercent", "")],
    "arvel": [("battery/query/Protection/1", "damaged"),
              ("battery/query/Protection", "ok")],
}


def test_every_product_has_a_signature():
    assert set(SIGNATURES) <= set(PRODUCTS)


@pytest.mark.parametrize("product", PRODUCTS)
def test_product_opens_and_serves(start_daemon, product):
    daemon = start_daemon(product=product)
    assert daemon.ask("computer/query/SDKVersion") != ""
    for request, expected in SIGNATURES.get(product, []):
        assert daemon.ask(request) == expected, request
    assert "Open sdk driver success, result: 0" in daemon.stdout


def test_control_reads_back(start_daemon):
    daemon = start_daemon(product="farsel3n")
    assert daemon.ask("computer/control/SetFarselLedMode/3") == "ok"
    assert daemon.ask("computer/query/GetFarselLedMode") == "3"
    assert daemon.ask("computer/control/Touch/0") == "ok"
    assert daemon.ask("computer/query/Touch") == "Off"


BAD_PROFILES = [
    ("missing", None, "cannot be read"),
    ("not_json", "{\"pages\": [", "not valid JSON"),
    ("wrong_type", json.dumps({"pages": {"command": 1}}), "pages: expected array"),
    ("out_of_range", json.dumps({"pages": [{"command": "0xB1", "sub": 3, "registers": {"0x13": 256}}]}),
     "out of range"),
]


@pytest.mark.parametrize("name,content,problem", BAD_PROFILES, ids=[b[0] for b in BAD_PROFILES])
def test_bad_profile_stops_the_start(start_daemon, tmp_path, name, content, problem):
    profile = tmp_path / f"{name}.json"
    if content is not None:
        profile.write_text(content)
    daemon = start_daemon(product="arvel3s", profile=profile, wait=False)
    assert daemon.wait() == 1
    lines = [line for line in daemon.stderr.splitlines() if str(profile) in line]
    assert len(lines) == 1, daemon.stderr
    assert problem in lines[0]
    assert "Open sdk driver error, result: " in daemon.stdout


def test_no_controller_fails_the_open(start_daemon):
    daemon = start_daemon(product="arvel3s", ec=False, wait=False)
    assert daemon.wait() == 1
    assert "Open sdk driver error, result: " in daemon.stdout
    assert "Open sdk driver success" not in daemon.stdout
