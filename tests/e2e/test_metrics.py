"""`ulmarctl metrics` with the real programs: promtool accepts the output of
every simulated product, whose figures match the profile; node_exporter's
textfile collector serves the written file, a real Prometheus scraping it
answers the Arvel 3S's charge through its query API; with the daemon stopped
the file says vorn_ulmar_up 0 and the alert rules' "service down" fires; the
shipped rules pass promtool's check and unit tests.

node_exporter and Prometheus run on free loopback ports with temporary data
and are stopped after each test."""

import json
import math
import re
import shutil
import subprocess
import time
import urllib.parse
import urllib.request
from fractions import Fraction
from pathlib import Path

import pytest

from conftest import REPO, SIM, free_port
from expected_figures import battery_metrics, battery_replies
from test_ulmarctl import NO_REPLY, at, ulmarctl

PRODUCTS = sorted(p.stem for p in SIM.glob("*.json"))
PROMTOOL = shutil.which("promtool")
NODE_EXPORTER = shutil.which("prometheus-node-exporter")
PROMETHEUS = shutil.which("prometheus")
RULES = REPO / "packaging" / "prometheus" / "vorn-ulmar-rules.yml"
RULE_TESTS = REPO / "packaging" / "prometheus" / "vorn-ulmar-rules.test.yml"

needs_promtool = pytest.mark.skipif(PROMTOOL is None, reason="promtool missing (scripts/bootstrap installs it)")
needs_servers = pytest.mark.skipif(NODE_EXPORTER is None or PROMETHEUS is None,
                                   reason="prometheus / prometheus-node-exporter missing (scripts/bootstrap)")

SAMPLE = re.compile(r'^(\w+)(?:\{(.*)\})? (\S+)$')
LABEL = re.compile(r'(\w+)="((?:[^"\\]|\\.)*)"')


def samples(text):
    """{(name, ((label, value), ...)): value text} of an exposition."""
    result = {}
    for line in text.splitlines():
        if line.startswith("#") or not line:
            continue
        name, labels, value = SAMPLE.match(line).groups()
        result[(name, tuple(sorted(LABEL.findall(labels or ""))))] = value
    return result


def promtool_check(text):
    return subprocess.run([PROMTOOL, "check", "metrics"], input=text, capture_output=True, text=True, timeout=30)


@needs_promtool
@pytest.mark.parametrize("product", PRODUCTS)
def test_metrics_pass_promtool_and_hold_the_profiles_figures(start_daemon, product):
    daemon = start_daemon(product=product)
    result = ulmarctl(*at(daemon), "metrics")
    assert (result.returncode, result.stderr) == (0, "")
    check = promtool_check(result.stdout)
    assert check.returncode == 0 and check.stdout == "", check.stdout + check.stderr
    got = samples(result.stdout)
    assert got[("vorn_ulmar_up", ())] == "1"

    for battery in (0, 1):
        wanted = battery_metrics(battery_replies(product, battery))
        shown = {name: Fraction(value) for (name, labels), value in got.items()
                 if labels == (("battery", str(battery)),)}
        assert set(shown) == set(wanted), f"battery {battery}: only what the machine has"
        for name, value in wanted.items():
            assert math.isclose(shown[name], value, rel_tol=1e-12), (battery, name)

    info = [labels for (name, labels), _ in got.items() if name == "vorn_ulmar_info"]
    assert len(info) == 1
    words = {"serial_number": "SerialNumber", "product_name": "ProductName", "platform_name": "PlatformName",
             "service_version": "UlmarVersion", "sdk_version": "SDKVersion", "ec_version": "ECVersion",
             "bios_version": "BIOSVersion", "bios_date": "BIOSBuildDate"}
    replies = {label: daemon.ask(f"computer/query/{word}") for label, word in words.items()}
    assert dict(info[0]) == {label: reply for label, reply in replies.items() if reply}

    for name, word in (("adaptor_online", "AdaptorStatus"), ("touch_on", "Touch"), ("backlight_on", "BackLight")):
        reply = daemon.ask(f"computer/query/{word}")
        want = {"Plugin": "1", "On": "1", "Plugout": "0", "Off": "0"}.get(reply)
        assert got.get((f"vorn_ulmar_{name}", ())) == want, name
    # The disk life is unknown on the simulated machines: left out, not 0 or -0.01.
    if daemon.ask("linux/query/DiskLifespan") == "-1.00":
        assert ("vorn_ulmar_disk_life_ratio", ()) not in got


@needs_promtool
def test_no_daemon_gives_up_0_and_exit_2(tmp_path):
    endpoint = f"tcp://127.0.0.1:{free_port()}"
    printed = ulmarctl("--endpoint", endpoint, "--timeout", "300", "metrics")
    assert printed.returncode == NO_REPLY and endpoint in printed.stderr
    assert samples(printed.stdout) == {("vorn_ulmar_up", ()): "0"}
    assert promtool_check(printed.stdout).returncode == 0
    written = ulmarctl("--endpoint", endpoint, "--timeout", "300", "metrics", "--textfile", str(tmp_path))
    assert written.returncode == NO_REPLY and written.stdout == ""
    assert (tmp_path / "vorn_ulmar.prom").read_text() == printed.stdout
    assert [p.name for p in tmp_path.iterdir()] == ["vorn_ulmar.prom"]


def test_textfile_errors_and_options(tmp_path):
    missing = tmp_path / "missing"
    result = ulmarctl("--endpoint", f"tcp://127.0.0.1:{free_port()}", "--timeout", "200",
                      "metrics", "--textfile", str(missing))
    assert result.returncode == 73 and str(missing) in result.stderr and result.stdout == ""
    for args in (["--textfile", str(tmp_path), "status"], ["--json", "metrics"]):
        refused = ulmarctl(*args)
        assert refused.returncode == 64 and refused.stderr.startswith("ulmarctl: "), args


@needs_promtool
def test_shipped_rules_check_and_pass_their_unit_tests():
    checked = subprocess.run([PROMTOOL, "check", "rules", str(RULES)], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert "SUCCESS: 6 rules found" in checked.stdout
    tested = subprocess.run([PROMTOOL, "test", "rules", str(RULE_TESTS)], capture_output=True, text=True)
    assert tested.returncode == 0, tested.stdout + tested.stderr


class Server:
    """A real node_exporter or Prometheus on loopback, stopped by stop()."""

    def __init__(self, command, port, log):
        self.port = port
        self.log = log
        self.proc = subprocess.Popen(command, stdout=log.open("w"), stderr=subprocess.STDOUT)

    def get(self, path, **query):
        url = f"http://127.0.0.1:{self.port}{path}"
        if query:
            url += "?" + urllib.parse.urlencode(query)
        with urllib.request.urlopen(url, timeout=5) as reply:
            return reply.read().decode()

    def poll(self, path, accept, deadline=30, **query):
        """The first reply of `path` that `accept` returns a value for."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            assert self.proc.poll() is None, self.log.read_text()
            try:
                found = accept(self.get(path, **query))
                if found is not None:
                    return found
            except OSError:
                pass
            time.sleep(0.2)
        raise TimeoutError(f"{path} {query}: nothing within {deadline} s\n{self.log.read_text()[-3000:]}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


@pytest.fixture
def servers():
    started = []

    def start(command, port, log):
        server = Server(command, port, log)
        started.append(server)
        return server

    yield start
    for server in reversed(started):
        server.stop()


def query_value(query):
    """Accepts a query API reply with exactly one sample; its labels and value."""
    def accept(text):
        data = json.loads(text)
        assert data["status"] == "success", data
        result = data["data"]["result"]
        return (result[0]["metric"], result[0]["value"][1]) if len(result) == 1 else None
    return accept


@needs_servers
@needs_promtool
def test_node_exporter_serves_the_file_and_prometheus_answers_the_charge(start_daemon, servers, tmp_path):
    daemon = start_daemon(product="arvel3s")
    textfiles = tmp_path / "textfile"
    textfiles.mkdir()
    written = ulmarctl(*at(daemon), "metrics", "--textfile", str(textfiles))
    assert written.returncode == 0, written.stderr
    charge = str(int(daemon.ask("battery/query/RemainPercent")) / 100)
    assert charge == "0.87"

    exporter_port = free_port()
    exporter = servers([NODE_EXPORTER, f"--web.listen-address=127.0.0.1:{exporter_port}",
                        "--collector.disable-defaults", "--collector.textfile",
                        f"--collector.textfile.directory={textfiles}"], exporter_port, tmp_path / "node.log")
    served = exporter.poll("/metrics", lambda text: text if "vorn_ulmar_up" in text else None)
    assert f'vorn_ulmar_battery_charge_ratio{{battery="0"}} {charge}\n' in served
    assert re.search(r'node_textfile_mtime_seconds\{file="[^"]*vorn_ulmar\.prom"\}', served)
    assert "node_textfile_scrape_error 0" in served

    prometheus_port = free_port()
    config = tmp_path / "prometheus.yml"
    config.write_text(f"""
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - {RULES}
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ["127.0.0.1:{exporter_port}"]
""")
    assert subprocess.run([PROMTOOL, "check", "config", str(config)], capture_output=True).returncode == 0
    prometheus = servers([PROMETHEUS, f"--config.file={config}", f"--storage.tsdb.path={tmp_path / 'data'}",
                          f"--web.listen-address=127.0.0.1:{prometheus_port}"],
                         prometheus_port, tmp_path / "prometheus.log")
    labels, value = prometheus.poll("/api/v1/query", query_value('vorn_ulmar_battery_charge_ratio{battery="0"}'),
                                    query='vorn_ulmar_battery_charge_ratio{battery="0"}')
    assert value == charge
    assert labels["job"] == "node" and labels["instance"] == f"127.0.0.1:{exporter_port}"
    rules = json.loads(prometheus.get("/api/v1/rules"))["data"]["groups"]
    assert [g["name"] for g in rules] == ["vorn-ulmar"]
    assert all(r["health"] != "err" for r in rules[0]["rules"])

    # The daemon stops: the next run writes vorn_ulmar_up 0, Prometheus sees
    # it and the "service down" alert starts (pending for its first 2 min).
    daemon.stop()
    down = ulmarctl(*at(daemon), "--timeout", "300", "metrics", "--textfile", str(textfiles))
    assert down.returncode == NO_REPLY
    assert samples((textfiles / "vorn_ulmar.prom").read_text()) == {("vorn_ulmar_up", ()): "0"}
    prometheus.poll("/api/v1/query", lambda text: True if json.loads(text)["data"]["result"] else None,
                    query="vorn_ulmar_up == 0")

    def pending_down(text):
        alerts = json.loads(text)["data"]["alerts"]
        return [a for a in alerts if a["labels"]["alertname"] == "VornUlmarDown"] or None
    alert = prometheus.poll("/api/v1/alerts", pending_down)[0]
    assert alert["state"] in ("pending", "firing")
    assert alert["labels"]["instance"] == f"127.0.0.1:{exporter_port}"


@needs_promtool
def test_service_down_rule_fires_on_the_file_a_stopped_daemon_leaves(start_daemon, tmp_path):
    daemon = start_daemon(product="arvel3s")
    endpoint = at(daemon)
    assert ulmarctl(*endpoint, "metrics", "--textfile", str(tmp_path)).returncode == 0
    before = samples((tmp_path / "vorn_ulmar.prom").read_text())
    daemon.stop()
    assert ulmarctl(*endpoint, "--timeout", "300", "metrics", "--textfile", str(tmp_path)).returncode == NO_REPLY
    after = samples((tmp_path / "vorn_ulmar.prom").read_text())
    assert after == {("vorn_ulmar_up", ()): "0"}

    # The two files as node_exporter would have served them every 30 s: five
    # minutes of the running daemon, then the stopped one.
    scraped = {"instance": "cart-7:9100", "job": "node"}
    series = []
    for (name, labels), value in before.items():
        after_value = after.get((name, labels))
        rest = f" {after_value}x10" if after_value is not None else " _x10"
        all_labels = ", ".join(f'{k}="{v}"' for k, v in sorted({**dict(labels), **scraped}.items()))
        series.append({"series": f"{name}{{{all_labels}}}", "values": f"{value}x10" + rest})
    test = {
        "rule_files": [str(RULES)],
        "evaluation_interval": "30s",
        "tests": [{
            "interval": "30s",
            "input_series": series,
            "alert_rule_test": [
                {"eval_time": "4m", "alertname": "VornUlmarDown", "exp_alerts": []},
                {"eval_time": "8m", "alertname": "VornUlmarDown",
                 "exp_alerts": [{"exp_labels": {"severity": "critical", **scraped}, "exp_annotations": {
                     "summary": "vorn-ulmar on cart-7:9100 does not answer",
                     "description": "ulmarctl got no reply from the hardware service for 2 minutes; "
                                    "battery and machine figures of this machine are missing."}}]},
            ],
        }],
    }
    test_file = tmp_path / "down.test.yml"
    test_file.write_text(json.dumps(test))  # JSON is YAML
    result = subprocess.run([PROMTOOL, "test", "rules", str(test_file)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
