"""The request endpoint's limits: ports libzmq would wrap around, and the
memory a huge multi-part request leaves behind."""

import pytest
import zmq

from conftest import free_port


@pytest.mark.parametrize("port", [
    65536,                  # would be port 0: any free port
    65536 + free_port(),    # would be a free port of its own
    2147483647,             # the largest port the configuration takes
])
def test_a_port_above_65535_is_a_failed_bind(start_daemon, tmp_path, port):
    log = tmp_path / "info.log"
    daemon = start_daemon(config=f"zmq-port={port}\n", args=["-l", str(log)], wait=False)
    assert daemon.wait() == 1
    assert f"zeromq url: tcp://127.0.0.1:{port}" in daemon.stdout
    assert "Server exception occurred" in daemon.stdout
    assert f"zmq-port {port} is outside 1-65535" in log.read_text()


def _rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def _sanitized(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return any(runtime in maps.read() for runtime in ("libasan", "libtsan"))


def test_memory_of_a_huge_multi_part_request_is_given_back(daemon):
    if _sanitized(daemon.proc.pid):
        pytest.skip("a sanitizer's allocator keeps freed memory in quarantine")
    assert daemon.ask("ulmar/cache/Push/before") == "ok"
    before = _rss_kib(daemon.proc.pid)
    frames = [b"ulmar/cache/Push/first"] + [b"y" * 60000] * 1000  # 60 MB, each frame within the limit
    sock = zmq.Context.instance().socket(zmq.REQ)
    sock.setsockopt(zmq.LINGER, 0)
    sock.setsockopt(zmq.RCVTIMEO, 30000)
    sock.connect(daemon.endpoint)
    try:
        sock.send_multipart(frames, copy=False)
        assert sock.recv() == b"ok"
    finally:
        sock.close()
    assert daemon.ask("ulmar/cache/Pop") == "first"
    # The frames were 60 MB; what stays must be a small part of that.
    grown = _rss_kib(daemon.proc.pid) - before
    assert grown < 15 * 1024, f"RSS grew by {grown} KiB after the request"
