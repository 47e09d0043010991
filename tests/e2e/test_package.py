"""Installation: `cmake --install` into a scratch root; the Debian package's
control data and contents, then a real installation on this machine with
apt-get, the installed programs serving a simulated product, a reinstall over
an edited configuration, and a purge.

The package tests run through `make package-test`, which builds the package
and names it in VORN_ULMAR_DEB. Installing needs root and a machine where vorn-ulmar is not
installed and /etc/vorn-ulmar.conf does not exist (an administrator's file is
never touched)."""

import grp
import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import conftest
from conftest import free_port

DEB = os.environ.get("VORN_ULMAR_DEB")
needs_deb = pytest.mark.skipif(not DEB, reason="run through `make package-test` (VORN_ULMAR_DEB unset)")

CONFIG = Path("/etc/vorn-ulmar.conf")
EXAMPLE = conftest.REPO / "packaging" / "vorn-ulmar.conf"
UNIT = Path("/lib/systemd/system/vorn-ulmar.service")
LOG_DIR = Path("/var/log/vorn-ulmar")
CONTROL_GROUP = "vorn-ulmar"
WANTS_LINK = Path("/etc/systemd/system/multi-user.target.wants/vorn-ulmar.service")
METRICS_SERVICE = Path("/lib/systemd/system/vorn-ulmar-metrics.service")
METRICS_TIMER = Path("/lib/systemd/system/vorn-ulmar-metrics.timer")
TIMER_LINK = Path("/etc/systemd/system/timers.target.wants/vorn-ulmar-metrics.timer")
TEXTFILE_DIR = Path("/var/lib/prometheus/node-exporter")
RULES = "/usr/share/vorn-ulmar/prometheus/vorn-ulmar-rules.yml"

# Path in the package, and whether it is a program.
PACKAGE_FILES = [
    ("/usr/sbin/vorn-ulmar", True),
    ("/usr/bin/ulmarctl", True),
    ("/lib/systemd/system/vorn-ulmar.service", False),
    ("/etc/logrotate.d/vorn-ulmar", False),
    ("/usr/share/vorn-ulmar/vorn-ulmar.conf", False),
    (str(METRICS_SERVICE), False),
    (str(METRICS_TIMER), False),
    (RULES, False),
    ("/usr/share/vorn-ulmar/prometheus/vorn-ulmar-rules.test.yml", False),
]


def run(*command, check=True, **kwargs):
    return subprocess.run(list(command), check=check, capture_output=True, text=True, **kwargs)


def package_path():
    return str(Path(DEB).resolve())


def control_field(name):
    return run("dpkg-deb", "-f", package_path(), name).stdout.strip()


def depended_packages():
    """Package names of the Depends field, alternatives included."""
    names = set()
    for clause in control_field("Depends").split(","):
        for alternative in clause.split("|"):
            names.add(re.sub(r"\s*\(.*\)", "", alternative).strip())
    return names


def provided_by(package):
    """Virtual package names that an installed package provides."""
    provides = run("dpkg-query", "-W", "-f=${Provides}", package).stdout
    return {re.sub(r"\s*\(.*\)", "", name).strip() for name in provides.split(",") if name.strip()}


def package_contents():
    """{path: mode text} of the regular files in the package."""
    files = {}
    for line in run("dpkg-deb", "-c", package_path()).stdout.splitlines():
        fields = line.split()
        if fields[0].startswith("-"):
            files[fields[-1].removeprefix(".")] = fields[0]
    return files


def installed_status():
    result = run("dpkg-query", "-W", "-f=${db:Status-Status}", "vorn-ulmar", check=False)
    return result.stdout.strip() if result.returncode == 0 else "not-installed"


def apt_get(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run("apt-get", "-y", "-q", *args, env=env, timeout=300)


@pytest.fixture(scope="module")
def extracted(tmp_path_factory):
    directory = tmp_path_factory.mktemp("deb")
    run("dpkg-deb", "-x", package_path(), str(directory))
    return directory


@needs_deb
def test_control_names_the_package_and_this_architecture():
    assert control_field("Package") == "vorn-ulmar"
    assert control_field("Architecture") == run("dpkg", "--print-architecture").stdout.strip()
    assert control_field("Version") != ""


@needs_deb
def test_depends_on_the_package_of_every_library_the_programs_load(extracted):
    depends = depended_packages()
    for program in ("usr/sbin/vorn-ulmar", "usr/bin/ulmarctl"):
        loaded = run("ldd", str(extracted / program)).stdout
        libraries = re.findall(r"=> (/\S+)", loaded)
        needed = re.findall(r"NEEDED\s+(\S+)", run("objdump", "-p", str(extracted / program)).stdout)
        assert needed, program
        for library in libraries:
            if Path(library).name not in needed:
                continue
            owner = run("dpkg", "-S", os.path.realpath(library), check=False)
            if owner.returncode != 0:
                owner = run("dpkg", "-S", library)
            package = owner.stdout.split(":")[0]
            assert ({package} | provided_by(package)) & depends, \
                f"{program} loads {library} of {package}, not in Depends"


@needs_deb
def test_contents_are_the_programs_the_unit_and_the_example():
    files = package_contents()
    assert set(files) == {path for path, _ in PACKAGE_FILES}
    for path, program in PACKAGE_FILES:
        assert (files[path][3] == "x") == program, path
    # dpkg must not own the administrator's configuration.
    assert "/etc/vorn-ulmar.conf" not in files


@needs_deb
def test_logrotate_file_is_a_conffile(extracted, tmp_path):
    run("dpkg-deb", "-e", package_path(), str(tmp_path / "control"))
    assert (tmp_path / "control" / "conffiles").read_text().split() == ["/etc/logrotate.d/vorn-ulmar"]


@needs_deb
def test_unit_starts_the_packaged_daemon_and_reloads_with_sighup(extracted):
    unit = (extracted / UNIT.relative_to("/")).read_text()
    lines = dict(line.split("=", 1) for line in unit.splitlines() if "=" in line and not line.startswith("#"))
    program, *arguments = lines["ExecStart"].split()
    assert program == "/usr/sbin/vorn-ulmar"
    assert (extracted / program.lstrip("/")).is_file()
    assert arguments[arguments.index("-c") + 1] == str(CONFIG)
    assert "-HUP" in lines["ExecReload"].split()
    assert lines["Restart"] == "on-failure"
    assert "CAP_SYS_RAWIO" in lines["CapabilityBoundingSet"].split()
    # The packaged configuration's Unix socket lives in the unit's runtime folder.
    assert lines["RuntimeDirectory"] == "vorn-ulmar"
    assert "zmq-ipc=/run/vorn-ulmar/ulmar.sock\n" in EXAMPLE.read_text()


def test_cmake_install_puts_the_example_in_etc_once_and_the_unit_names_the_daemon(tmp_path):
    env = dict(os.environ, DESTDIR=str(tmp_path))
    prefix = "/opt/vorn"
    install = ["cmake", "--install", str(conftest.BUILD), "--prefix", prefix]
    run(*install, env=env)
    root = tmp_path
    for path in (f"{prefix}/sbin/vorn-ulmar", f"{prefix}/bin/ulmarctl"):
        assert os.access(root / path.lstrip("/"), os.X_OK), path
    assert (root / "etc/logrotate.d/vorn-ulmar").is_file()
    config = root / "etc/vorn-ulmar.conf"
    assert config.read_text() == EXAMPLE.read_text()
    unit = (root / prefix.lstrip("/") / "lib/systemd/system/vorn-ulmar.service").read_text()
    assert re.search(rf"^ExecStart={prefix}/sbin/vorn-ulmar ", unit, re.MULTILINE)

    edited = "zmq-port=7001\n"
    config.write_text(edited)
    run(*install, env=env)
    assert config.read_text() == edited
    assert not (root / "etc/etc").exists() and not any(root.glob(str(tmp_path).lstrip("/")))


def can_install():
    return (os.geteuid() == 0 and shutil.which("apt-get") is not None
            and installed_status() == "not-installed" and not CONFIG.exists())


@pytest.fixture(scope="module")
def installed():
    if not DEB:
        pytest.skip("run through `make package-test` (VORN_ULMAR_DEB unset)")
    if not can_install():
        pytest.skip("needs root, and no vorn-ulmar nor /etc/vorn-ulmar.conf on this machine")
    group_before = group_exists(CONTROL_GROUP)
    apt_get("install", package_path())
    yield
    if installed_status() != "not-installed":
        apt_get("purge", "vorn-ulmar")
    CONFIG.unlink(missing_ok=True)
    # The package keeps its group on purge (its members are the
    # administrator's); the machine is left as it was.
    if not group_before and group_exists(CONTROL_GROUP):
        subprocess.run(["groupdel", CONTROL_GROUP], check=True)


def group_exists(name):
    return subprocess.run(["getent", "group", name], capture_output=True).returncode == 0


def test_install_places_the_files_and_the_example_configuration(installed):
    assert installed_status() == "installed"
    for path, program in PACKAGE_FILES:
        assert Path(path).is_file(), path
        assert os.access(path, os.X_OK) == program, path
    assert CONFIG.read_text() == EXAMPLE.read_text()
    assert WANTS_LINK.is_symlink(), "the unit is enabled"
    assert group_exists(CONTROL_GROUP), "the control group is created"
    assert run("/usr/bin/ulmarctl", "--help").stdout.startswith("Usage: ulmarctl")


@pytest.mark.skipif(shutil.which("systemd-analyze") is None, reason="no systemd-analyze")
@pytest.mark.parametrize("unit", [UNIT, METRICS_SERVICE, METRICS_TIMER], ids=lambda u: u.name)
def test_installed_unit_verifies(installed, unit):
    result = run("systemd-analyze", "verify", str(unit), check=False)
    assert result.returncode == 0, result.stderr


def unit_settings(path):
    return dict(line.split("=", 1) for line in Path(path).read_text().splitlines()
                if "=" in line and not line.startswith("#"))


def test_metrics_timer_runs_ulmarctl_every_30_s_into_the_textfile_directory(installed):
    assert TIMER_LINK.is_symlink(), "the timer is enabled"
    timer = unit_settings(METRICS_TIMER)
    assert timer["OnUnitActiveSec"] == "30s" and timer["WantedBy"] == "timers.target"
    service = unit_settings(METRICS_SERVICE)
    assert service["ExecStart"].split() == ["/usr/bin/ulmarctl", "-c", str(CONFIG), "metrics",
                                            "--textfile", str(TEXTFILE_DIR)]
    assert service["ReadWritePaths"] == str(TEXTFILE_DIR)
    assert service["ConditionPathIsDirectory"] == str(TEXTFILE_DIR)
    # Root's user id for the directory root owns, with no capability at all.
    assert service["CapabilityBoundingSet"] == "" and service["ProtectSystem"] == "strict"
    assert service["SuccessExitStatus"] == "2"


def test_installed_ulmarctl_writes_the_textfile_and_the_rules_check(installed, start_daemon, tmp_path):
    daemon = start_daemon(product="arvel3s")
    result = run("/usr/bin/ulmarctl", "-c", str(daemon.config), "metrics", "--textfile", str(tmp_path))
    assert result.returncode == 0, result.stderr
    text = (tmp_path / "vorn_ulmar.prom").read_text()
    assert "vorn_ulmar_up 1\n" in text
    if shutil.which("promtool"):
        assert run("promtool", "check", "rules", RULES, check=False).returncode == 0
        tests = run("promtool", "test", "rules", RULES.replace(".yml", ".test.yml"), check=False)
        assert tests.returncode == 0, tests.stdout + tests.stderr


def test_installed_programs_serve_a_simulated_product(installed, start_daemon, monkeypatch):
    monkeypatch.setattr(conftest, "DAEMON", Path("/usr/sbin/vorn-ulmar"))
    daemon = start_daemon(product="arvel3s")
    result = run("/usr/bin/ulmarctl", "-c", str(daemon.config), "status", "--json")
    status = json.loads(result.stdout)
    assert status["identity"]["raw"]["SerialNumber"] == daemon.ask("computer/query/SerialNumber") != ""
    assert status["batteries"][1]["raw"]["RemainPercent"] == daemon.ask("battery/query/RemainPercent/1") != ""


def test_installed_client_reaches_the_unix_socket(installed, start_daemon, monkeypatch, tmp_path):
    monkeypatch.setattr(conftest, "DAEMON", Path("/usr/sbin/vorn-ulmar"))
    port = free_port()
    socket_path = tmp_path / "ulmar.sock"
    daemon = start_daemon(product="arvel3s", port=port,
                          config=f"zmq-port={port}\nzmq-ipc={socket_path}\ncontrol-group={CONTROL_GROUP}\n")
    assert socket_path.stat().st_gid == grp.getgrnam(CONTROL_GROUP).gr_gid
    result = run("/usr/bin/ulmarctl", "--endpoint", f"ipc://{socket_path}", "computer/query/SerialNumber")
    assert result.stdout.strip() == daemon.ask("computer/query/SerialNumber") != ""


def test_reinstall_keeps_an_edited_configuration(installed):
    edited = f"# edited by the administrator\nzmq-port={free_port()}\n"
    CONFIG.write_text(edited)
    apt_get("install", "--reinstall", package_path())
    assert CONFIG.read_text() == edited


def test_purge_leaves_only_the_configuration(installed):
    # What the running service and the metrics timer would have left.
    LOG_DIR.mkdir(exist_ok=True)
    (LOG_DIR / "vorn-ulmar.log").write_text("a log line\n")
    written = TEXTFILE_DIR / "vorn_ulmar.prom"
    textfile_dir_existed = TEXTFILE_DIR.is_dir()
    TEXTFILE_DIR.mkdir(parents=True, exist_ok=True)
    written.write_text("vorn_ulmar_up 1\n")
    kept = CONFIG.read_text()
    apt_get("purge", "vorn-ulmar")
    assert installed_status() == "not-installed"
    for path, _ in PACKAGE_FILES:
        assert not Path(path).exists(), path
    assert not LOG_DIR.exists()
    assert not WANTS_LINK.is_symlink()
    assert not Path("/etc/systemd/system/vorn-ulmar.service").is_symlink(), "no mask left"
    assert not TIMER_LINK.is_symlink()
    assert not Path("/etc/systemd/system/vorn-ulmar-metrics.timer").is_symlink(), "no mask left"
    assert not written.exists(), "no stale figures for node_exporter"
    if not textfile_dir_existed:
        TEXTFILE_DIR.rmdir()
    assert CONFIG.read_text() == kept
