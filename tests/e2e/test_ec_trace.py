"""The controller trace (VORN_ULMAR_EC_TRACE or "ec-trace") on the simulated
products: the daemon answers the same with and without it, and a trace
turned into a profile by tools/ec-trace-profile serves the same replies,
faults included."""

import json
import subprocess
from pathlib import Path

import pytest

from conftest import BUILD, REPO, SIM, free_port
from hardware_profiles import variant
from test_battery_query import WORDS as BATTERY_WORDS
from test_computer_query import WORDS as COMPUTER_WORDS

PRODUCTS = sorted(p.stem for p in SIM.glob("*.json"))
CONVERTER = REPO / "tools" / "ec-trace-profile"
ULMARCTL = BUILD / "ulmarctl"

# Every query the controller or the firmware table answers, both batteries.
QUERIES = ([f"computer/query/{word}" for word in COMPUTER_WORDS]
           + [f"battery/query/{word}{option}" for word in BATTERY_WORDS for option in ("", "/1")])

# ulmarctl status sections that the controller and the firmware table fill
# (the others are sampled from this machine).
FIXED_SECTIONS = ("identity", "power", "panel", "batteries")


def answers(daemon):
    return {query: daemon.ask(query) for query in QUERIES}


def traced(start_daemon, tmp_path, profile=None, product="arvel3s", name="trace.txt"):
    """Events off: the trace holds the requests' traffic and nothing else."""
    trace = tmp_path / name
    port = free_port()
    daemon = start_daemon(product=product, profile=profile, port=port,
                          config=f"zmq-port={port}\nzmq-event-port=0\n",
                          env={"VORN_ULMAR_EC_TRACE": str(trace)})
    return daemon, trace


def status(daemon):
    result = subprocess.run([str(ULMARCTL), "--endpoint", daemon.endpoint, "status", "--json"],
                            capture_output=True, text=True, timeout=30)
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    return {section: report[section] for section in FIXED_SECTIONS if section in report}


def convert(trace, out):
    result = subprocess.run([str(CONVERTER), str(trace)], capture_output=True, text=True,
                            timeout=30, env={"VORN_ULMAR_BUILD": str(BUILD)})
    assert result.returncode == 0, result.stderr
    out.write_text(result.stdout)
    return result.stderr


def decoded(trace):
    return [line.split(" ", 1)[1] for line in Path(trace).read_text().splitlines()
            if " ec " in line and not line.startswith("#")]


@pytest.mark.parametrize("product", PRODUCTS)
def test_tracer_is_transparent(start_daemon, tmp_path, product):
    plain = answers(start_daemon(product=product))
    daemon, trace = traced(start_daemon, tmp_path, product=product)
    assert answers(daemon) == plain
    assert daemon.stop() == 0
    text = trace.read_text()
    assert text.startswith("# vorn-ulmar ec-trace 1\n")
    assert text.endswith("# end\n")


@pytest.mark.parametrize("product", PRODUCTS)
def test_round_trip_serves_the_same_replies(start_daemon, tmp_path, product):
    original, trace = traced(start_daemon, tmp_path, product=product)
    recorded_status = status(original)
    recorded = answers(original)
    assert original.stop() == 0

    profile = tmp_path / "converted.json"
    notes = convert(trace, profile)
    assert "controller functions" in notes
    # The converted profile carries the identity: no product name is needed.
    replay = start_daemon(product="none", profile=profile)
    assert answers(replay) == recorded
    assert status(replay) == recorded_status


def test_faults_survive_the_round_trip(start_daemon, tmp_path):
    # The first battery's remaining percent times out, the EC version fails.
    faulty = variant("arvel3s", tmp_path, faults=[(0xB1, 0x03, "timeout", 0),
                                                  (0xA1, 0x02, "fail", 0)])
    original, trace = traced(start_daemon, tmp_path, profile=faulty)
    recorded = answers(original)
    assert original.stop() == 0
    assert recorded["battery/query/RemainPercent"] == ""
    assert recorded["computer/query/ECVersion"] == ""
    assert recorded["battery/query/RemainPercent/1"] == "52"

    lines = decoded(trace)
    assert any(l.startswith("ec read cmd=0xB1 sub=0x03 wrote=- read=- status=timeout polls=100 ")
               for l in lines)
    assert any(l.startswith("ec read cmd=0xA1 sub=0x02 wrote=- read=- status=fail polls=1 ")
               for l in lines)

    profile = tmp_path / "converted.json"
    convert(trace, profile)
    faults = {(f["command"], f["sub"], f["mode"]) for f in json.loads(profile.read_text())["faults"]}
    assert faults == {("0xB1", "0x03", "timeout"), ("0xA1", "0x02", "fail")}
    replay = start_daemon(product="none", profile=profile)
    assert answers(replay) == recorded


def test_a_time_out_stays_a_few_lines(start_daemon, tmp_path):
    faulty = variant("arvel3s", tmp_path, faults=[(0xA1, 0x02, "timeout", 0)])
    daemon, trace = traced(start_daemon, tmp_path, profile=faulty)
    assert daemon.ask("computer/query/ECVersion") == ""
    assert daemon.stop() == 0
    lines = trace.read_text().splitlines()
    polls = [l for l in lines if l.endswith(" *101")]
    assert len(polls) == 1 and " io 0x6D in 0x00 " in polls[0]
    assert len(lines) < 60


def test_configuration_key_names_the_trace(start_daemon, tmp_path, free_port_config):
    trace = tmp_path / "from-key.txt"
    port, config = free_port_config(f"ec-trace={trace}\n")
    daemon = start_daemon(config=config, port=port)
    assert daemon.ask("battery/query/RemainPercent") == "87"
    assert daemon.stop() == 0
    assert any(l.startswith("ec read cmd=0xB1 sub=0x03 wrote=- read=0x13:0x57,0x14:0x00 status=done ")
               for l in decoded(trace))


def test_a_trace_file_that_cannot_be_opened_leaves_the_daemon_serving(start_daemon, tmp_path):
    missing = tmp_path / "no-such-directory" / "trace.txt"
    daemon = start_daemon(env={"VORN_ULMAR_EC_TRACE": str(missing)})
    assert daemon.ask("battery/query/RemainPercent") == "87"
    assert daemon.stop() == 0
    lines = [l for l in daemon.stderr.splitlines() if "EC trace file" in l]
    assert lines == [f"EC trace file {missing} cannot be opened (No such file or directory); "
                     "serving without a trace"]
    assert not missing.exists()

