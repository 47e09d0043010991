"""computer/control over ZeroMQ on the simulated products: each setting
reaches the controller (read back through its query, or through the
controller's state file where no query reads it) or the backlight file,
and "ok" comes only when it was carried out."""

import pytest

from hardware_profiles import Registers, load, read_state, variant

BACKLIGHT_FILE = "sys/class/backlight/acpi_video0/brightness"


@pytest.fixture
def controlled(start_daemon, tmp_path):
    """Starts a product whose controller writes its state file; returns
    (daemon, state reader)."""
    def start(product, profile=None, root_files=None):
        state = tmp_path / f"{product}-state.json"
        daemon = start_daemon(product=product, profile=profile, root_files=root_files,
                              env={"VORN_ULMAR_EC_STATE": str(state)})
        return daemon, lambda: read_state(state)
    return start


# (product, word): switches with a query that reads them back
READ_BACK = [(p, w) for p in ("arvel3s", "arvel", "farsel3n", "plm1r") for w in ("Touch", "BackLight")]


@pytest.mark.parametrize("product,word", READ_BACK)
def test_switch_then_read_it_back(start_daemon, product, word):
    daemon = start_daemon(product=product)
    for option, state in (("0", "Off"), ("7", "On"), ("0", "Off"), ("1", "On"), ("0x", "Off"),
                          ("12abc", "On"), ("0", "Off"), ("256", "On")):
        assert daemon.ask(f"computer/control/{word}/{option}") == "ok", option
        assert daemon.ask(f"computer/query/{word}") == state, option


# (product, word, page, register, bit) of switches no query reads back
IN_CONTROLLER = [
    ("arvel", "Speaker", (0xA2, 0x01), 0x14, 0x02),
    ("farsel3n", "Speaker", (0xA2, 0x01), 0x14, 0x02),
    ("arvel3s", "ReadingLight", (0xA2, 0x01), 0x14, 0x08),
    ("arvel", "ReadingLight", (0xA2, 0x01), 0x14, 0x08),
    ("arvel3s", "Touch", (0xA2, 0x01), 0x16, 0x80),
]


@pytest.mark.parametrize("product,word,page,register,bit", IN_CONTROLLER)
def test_switch_lands_on_its_bit_alone(controlled, product, word, page, register, bit):
    daemon, state = controlled(product)
    for option, on in (("0", False), ("5", True)):
        before = state().get(page) or None
        assert daemon.ask(f"computer/control/{word}/{option}") == "ok"
        value = state()[page][register]
        assert bool(value & bit) == on
        if before is not None:
            # The other bits of the register keep their values.
            assert value & ~bit & 0xFF == before[register] & ~bit & 0xFF


# option text: brightness byte in the controller (2 x level + 50)
ARVEL_BRIGHTNESS = [("80", 210), ("80x", 210), (" 7", 64), ("0", 50), ("100", 250), ("102", 254)]


@pytest.mark.parametrize("option,byte", ARVEL_BRIGHTNESS)
def test_brightness_through_the_controller(controlled, option, byte):
    daemon, state = controlled("arvel")
    assert daemon.ask(f"computer/control/Brightness/{option}") == "ok"
    assert state()[(0xC0, 0x01)][0x14] == byte


@pytest.mark.parametrize("option", ["103", "105", "128", "1000"])
def test_brightness_the_controller_byte_cannot_hold_is_refused(controlled, option):
    # 2 x 103 + 50 = 256 would go out as the darkest level 0.
    daemon, state = controlled("arvel")
    assert daemon.ask("computer/control/Brightness/80") == "ok"
    assert daemon.ask(f"computer/control/Brightness/{option}") == ""
    assert state()[(0xC0, 0x01)][0x14] == 210
    assert daemon.ask("computer/control/Brightness/80") == "ok"


# option text: what the backlight file receives
FILE_BRIGHTNESS = [("80", "80"), ("80x", "80"), (" 7", "7"), ("0", "0"),
                   ("2147483647", "2147483647")]


@pytest.mark.parametrize("option,written", FILE_BRIGHTNESS)
def test_brightness_through_the_backlight_file(start_daemon, option, written):
    # The file starts empty, as a freshly read attribute shows only what
    # was last written.
    daemon = start_daemon(product="arvel3s", root_files={BACKLIGHT_FILE: ""})
    assert daemon.ask(f"computer/control/Brightness/{option}") == "ok"
    assert (daemon.root / BACKLIGHT_FILE).read_text() == written


def test_shorter_brightness_replaces_the_whole_backlight_file(start_daemon):
    daemon = start_daemon(product="arvel3s", root_files={BACKLIGHT_FILE: "2147483647"})
    for option in ("100", "7"):
        assert daemon.ask(f"computer/control/Brightness/{option}") == "ok"
        assert (daemon.root / BACKLIGHT_FILE).read_text() == option


def test_brightness_without_a_backlight_file_is_not_ok(start_daemon):
    daemon = start_daemon(product="arvel3s")
    (daemon.root / BACKLIGHT_FILE).unlink()
    assert daemon.ask("computer/control/Brightness/80") == ""
    assert daemon.ask("computer/control/Touch/1") == "ok"


def test_led_mode_limit(controlled):
    daemon, state = controlled("farsel3n")
    for option, reply, mode in (("4", "ok", "4"), ("5", "", "4"), ("0", "ok", "0"),
                                ("3", "ok", "3"), ("99", "", "3")):
        assert daemon.ask(f"computer/control/SetFarselLedMode/{option}") == reply, option
        assert daemon.ask("computer/query/GetFarselLedMode") == mode, option
        assert state()[(0xEA, 0x02)][0x14] == int(mode)


# Requests refused before any hardware access: the controller never
# writes, so its state file never appears, and the backlight file keeps
# its text.
REFUSED = [
    "Touch", "Touch/", "Touch/abc", "Touch/-1", "Touch/99999999999", "Speaker/-5",
    "BackLight/-1", "ReadingLight/-1", "SetFarselLedMode/-1", "Brightness/-1", "Brightness/x80",
    "PowerOff/1", "SendMessage/1", "SerialNumber/1", "RemainPercent/1", "GetFarselLedMode/1",
]


@pytest.mark.parametrize("product", ["arvel3s", "arvel", "farsel3n"])
def test_refused_requests_touch_nothing(controlled, product):
    daemon, state = controlled(product)
    backlight = daemon.root / BACKLIGHT_FILE
    before = backlight.read_text()
    for request in REFUSED:
        assert daemon.ask(f"computer/control/{request}") == "", request
    assert state() == {}
    assert backlight.read_text() == before
    assert daemon.ask("computer/query/Touch") == "On"


# (product, word): functions the product refuses
NOT_ON_PRODUCT = [
    ("plm1r", "ReadingLight"), ("plm1r", "Brightness"), ("farsel3n", "Brightness"),
    ("arvel3s", "Speaker"), ("arvel3s", "SetFarselLedMode"), ("kx101", "Touch"),
    ("kx101", "BackLight"),
]


@pytest.mark.parametrize("product,word", NOT_ON_PRODUCT)
def test_function_refused_on_a_product(controlled, product, word):
    daemon, state = controlled(product)
    assert daemon.ask(f"computer/control/{word}/1") == ""
    assert state() == {}
    assert daemon.ask("computer/query/SDKVersion") == "USDK_L_3.19"


@pytest.mark.parametrize("mode", ["timeout", "fail"])
def test_failed_controller_write_is_not_ok(controlled, tmp_path, mode):
    profile = variant("arvel", tmp_path, faults=[(0xC0, 0x01, mode, 0)])
    daemon, state = controlled("arvel", profile=profile)
    assert daemon.ask("computer/control/Brightness/80") == ""
    assert daemon.ask("computer/control/Touch/0") == "ok"
    assert daemon.ask("computer/query/Touch") == "Off"


@pytest.mark.parametrize("reads,reply", [(100, "ok"), (101, ""), (150, "")])
def test_busy_controller_write_is_stored_only_when_the_host_saw_it_done(controlled, tmp_path, reads, reply):
    before = Registers(load("arvel")).byte(0xC0, 0x01, 0x14)
    assert before != 210
    profile = variant("arvel", tmp_path, faults=[(0xC0, 0x01, "busy", reads)])
    daemon, state = controlled("arvel", profile=profile)
    assert daemon.ask("computer/control/Brightness/80") == reply
    assert daemon.ask("computer/control/Touch/0") == "ok"  # a write that lands
    assert state()[(0xC0, 0x01)].get(0x14, 0) == (210 if reply else before)
