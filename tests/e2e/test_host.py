"""The service host end to end: command line, request loop, signals, daemon
mode and log files, against a real daemon on a simulated product."""

import fcntl
import os
import signal
import subprocess
import time

import pytest

from conftest import DAEMON, alive, request, wait_for

USAGE = (
    "\n Usage: {prog} [OPTIONS]\n\n"
    "  Options:\n"
    "   -h --help                 Print this help\n"
    "   -c --conf_file filename   Read configuration from the file\n"
    "   -t --test_file filename \t Test SDK process\n"
    "   -l --log_file  filename   Write logs to the file\n"
    "   -d --daemon               Daemonize this application\n"
    "   -p --pid_file  filename   PID file used by daemonized app\n"
    "\n"
)


@pytest.mark.parametrize("args,status", [
    (["-h"], 0),
    (["--help"], 0),
    (["-x"], 1),
    (["-c"], 1),
    (["--conf_file"], 1),
])
def test_usage_text_and_exit_status(args, status):
    done = subprocess.run([str(DAEMON), *args], capture_output=True, text=True, timeout=10)
    assert done.returncode == status
    assert done.stdout == USAGE.format(prog=str(DAEMON))


def test_request_round_trip_and_cache(daemon):
    assert daemon.ask("ulmar/cache/Pop") == ""
    assert daemon.ask("ulmar/cache/Push/abc") == "ok"
    assert daemon.ask("ulmar/cache/Pop") == "abc"
    assert daemon.ask("ulmar/cache/Pop") == "abc"
    assert daemon.ask("ulmar/cache/Push/a/b/c") == "ok"
    assert daemon.ask("ulmar/cache/Pop") == "a/b/c"
    assert daemon.ask("ulmar/cache/Push") == "ok"
    assert daemon.ask("ulmar/cache/Pop") == ""
    assert daemon.ask("ulmar/cache/Brightness") == ""


@pytest.mark.parametrize("message", [b"", b"abc", b"no/such/Word", b"#ulmar/cache/Pop"])
def test_unusable_requests_get_an_empty_reply_and_serving_goes_on(daemon, message):
    assert daemon.request(message) == b""
    assert daemon.ask("ulmar/cache/Push/still") == "ok"


def test_request_with_a_nul_byte_keeps_its_full_length(daemon):
    assert daemon.request(b"ulmar/cache/Push/x\x00y") == b"ok"
    assert daemon.request(b"ulmar/cache/Pop") == b"x\x00y"


def test_multi_part_request_gets_one_reply_and_serving_goes_on(daemon):
    assert daemon.request([b"ulmar/cache/Push/first", b"second", b"third"]) == b"ok"
    assert daemon.ask("ulmar/cache/Pop") == "first"


def test_oversized_request_is_refused_and_serving_goes_on(start_daemon, free_port_config):
    port, config = free_port_config("zmq-max-request=1024\n")
    daemon = start_daemon(port=port, config=config)
    with pytest.raises(TimeoutError):
        daemon.request(b"ulmar/cache/Push/" + b"x" * 4096, timeout_ms=500)
    assert daemon.ask("ulmar/cache/Push/small") == "ok"
    assert daemon.ask("ulmar/cache/Pop") == "small"
    assert daemon.proc.poll() is None


def test_sighup_reloads_and_serving_goes_on_on_the_same_port(daemon):
    assert daemon.ask("ulmar/cache/Push/before") == "ok"
    daemon.config.write_text(f"zmq-port={daemon.port + 1}\n")
    for _ in range(3):
        daemon.signal(signal.SIGHUP)
        time.sleep(0.05)
    assert daemon.ask("ulmar/cache/Pop") == "before"
    assert daemon.proc.poll() is None
    assert f"Read zmq port: {daemon.port + 1}" in daemon.stdout


def test_sigterm_stops_with_status_0(daemon):
    assert daemon.ask("ulmar/cache/Pop") == ""
    daemon.signal(signal.SIGTERM)
    assert daemon.wait() == 0
    assert "Server exception occurred" in daemon.stdout


def test_endpoint_is_local_by_default_and_configurable(start_daemon, free_port_config):
    daemon = start_daemon()
    assert f"zeromq url: tcp://127.0.0.1:{daemon.port}" in daemon.stdout
    port, config = free_port_config("zmq-address=*\n")
    wide = start_daemon(port=port, config=config)
    assert f"zeromq url: tcp://*:{port}" in wide.stdout
    assert wide.ask("ulmar/cache/Pop") == ""


def test_second_instance_on_the_same_port_exits_1(daemon, start_daemon):
    second = start_daemon(port=daemon.port, wait=False)
    assert second.wait() == 1
    assert "Server exception occurred" in second.stdout
    assert daemon.ask("ulmar/cache/Pop") == ""


def test_daemon_mode_writes_pid_file_and_sigterm_removes_it(start_daemon, tmp_path):
    pid_file = tmp_path / "vorn.pid"
    parent = start_daemon(args=["-d", "-p", str(pid_file)], wait=False)
    assert parent.wait() == 0
    assert wait_for(lambda: pid_file.exists() and pid_file.read_text().endswith("\n"))
    pid = int(pid_file.read_text())
    try:
        assert wait_for(lambda: _can_ask(parent))
        os.kill(pid, signal.SIGTERM)
        assert wait_for(lambda: not alive(pid))
        assert not pid_file.exists()
    finally:
        if alive(pid):
            os.kill(pid, signal.SIGKILL)


def _can_ask(daemon):
    try:
        return daemon.ask("ulmar/cache/Pop", timeout_ms=300) == ""
    except TimeoutError:
        return False


def test_daemon_mode_with_a_locked_pid_file_leaves_it_alone(start_daemon, tmp_path):
    pid_file = tmp_path / "vorn.pid"
    with open(pid_file, "w+") as held:
        held.write("424242\n")
        held.flush()
        fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        parent = start_daemon(args=["-d", "-p", str(pid_file)], wait=False)
        assert parent.wait() == 0
        time.sleep(0.5)
        assert pid_file.read_text() == "424242\n"
        with pytest.raises(TimeoutError):
            parent.request(b"ulmar/cache/Pop", timeout_ms=300)


def test_log_file_formats_and_severities(start_daemon, tmp_path):
    text_log = tmp_path / "dir.csv" / "debug.log"
    text_log.parent.mkdir()
    debug = start_daemon(args=["-t", str(text_log), "-l", str(tmp_path / "ignored.log")])
    debug.ask("ulmar/cache/Pop")
    debug.stop()
    content = text_log.read_text()
    assert "Received: ulmar/cache/Pop" in content
    assert "Open sdk driver success, result: 0" in content
    assert not (tmp_path / "ignored.log").exists()
    assert not content.startswith("Date;")

    csv_log = tmp_path / "info.csv"
    info = start_daemon(args=["-l", str(csv_log)])
    info.ask("ulmar/cache/Pop")
    info.stop()
    lines = csv_log.read_text().splitlines()
    assert lines[0].startswith("Date;Time;Severity")
    assert any("Start sdk server" in line for line in lines)
    assert not any("Received" in line for line in lines)


def test_sighup_reopens_the_log_file(start_daemon, tmp_path):
    log = tmp_path / "rotated.log"
    daemon = start_daemon(args=["-t", str(log)])
    log.rename(tmp_path / "rotated.log.1")
    daemon.signal(signal.SIGHUP)
    assert daemon.ask("ulmar/cache/Pop") == ""
    assert wait_for(lambda: log.exists() and "Received: ulmar/cache/Pop" in log.read_text(), 5)


def test_only_the_main_thread_takes_stop_and_reload_signals(daemon):
    # Start the monitor threads too; libzmq's threads exist from the start.
    daemon.ask("linux/query/CpuUsage")
    stop_and_reload = (1 << (signal.SIGHUP - 1)) | (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1))
    pid = daemon.proc.pid
    tasks = os.listdir(f"/proc/{pid}/task")
    assert len(tasks) > 1
    for tid in tasks:
        status = open(f"/proc/{pid}/task/{tid}/status").read()
        blocked = int(next(l for l in status.splitlines() if l.startswith("SigBlk:")).split()[1], 16)
        if int(tid) == pid:
            assert blocked & stop_and_reload == 0
        else:
            assert blocked & stop_and_reload == stop_and_reload, f"thread {tid} takes the signals"
    daemon.signal(signal.SIGTERM)
    assert daemon.wait() == 0


def test_a_stop_right_after_a_reply_is_never_missed(start_daemon):
    # The signal lands while the loop goes back to waiting for the next request.
    for _ in range(15):
        daemon = start_daemon()
        assert daemon.ask("ulmar/cache/Pop") == ""
        daemon.signal(signal.SIGTERM)
        assert daemon.wait(timeout=5) == 0
