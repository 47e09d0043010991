"""battery/query over ZeroMQ on the simulated products: the values of both
batteries as their controller pages hold them, battery selection by the
option, the second battery refused on a one-battery product, the signed
current, Status and Protection."""

import pytest

from hardware_profiles import Registers, load, variant

# Battery command pages: the first battery answers on 0xB1, the second on
# 0xB2 (the products here all follow that rule).
BATTERY_COMMAND = {0: 0xB1, 1: 0xB2}

# word: (sub-command, first register) of a 16-bit value, low byte first
VALUES = {
    "DesignCapacity": (0x00, 0x15), "FullChargeCapacity": (0x00, 0x17),
    "DesignVoltage": (0x00, 0x19), "RemainingCapacity": (0x01, 0x17),
    "Voltage": (0x01, 0x19), "ManufactureDate": (0x02, 0x13), "Cyclecount": (0x02, 0x15),
    "Temperature": (0x02, 0x17), "Current": (0x02, 0x19), "RemainPercent": (0x03, 0x13),
    "Cell1V": (0x06, 0x19), "Cell2V": (0x06, 0x17), "Cell3V": (0x06, 0x15), "Cell4V": (0x06, 0x13),
}
WORDS = sorted(VALUES) + ["SerialNumber", "Status", "Protection"]

# (words answered, batteries) per product; every other word answers empty.
COMMON = set(WORDS) - {"RemainingCapacity", "Protection"} - {f"Cell{n}V" for n in range(1, 5)}
SUPPORT = {
    "arvel3s": (set(WORDS) - {"Protection"}, (0, 1)),
    "arvel": (set(WORDS) - {f"Cell{n}V" for n in range(1, 5)}, (0, 1)),
    "farsel3n": (COMMON, (0,)),
    "plm1r": (set(), ()),
    # Only the presence flag comes from the controller; every value is a
    # function of another kind there.
    "kx101": ({"Status"}, (0, 1)),
}


def signed(raw):
    return raw - 65536 if raw > 32767 else raw


def expected(product, profile, word, battery):
    words, batteries = SUPPORT[product]
    if word not in words or battery not in batteries:
        return ""
    regs, command = Registers(profile), BATTERY_COMMAND[battery]
    if word == "SerialNumber":
        return regs.text(command, 0x04, 0x13, 0x1D) + regs.text(command, 0x05, 0x13, 0x1A)
    if word == "Status":
        if not regs.byte(command, 0x00, 0x14) & 0x01:
            return "Plugout"
        if "Current" not in words:
            return ""
        return "Charging" if signed(regs.word(command, 0x02, 0x19)) > 0 else "Discharging"
    if word == "Protection":
        return "damaged" if regs.byte(command, 0x09, 0x15) else "ok"
    raw = regs.word(command, *VALUES[word])
    return str(signed(raw) if word == "Current" else raw)


@pytest.mark.parametrize("product", sorted(SUPPORT))
def test_every_word_of_both_batteries(start_daemon, product):
    daemon = start_daemon(product=product)
    profile = load(product)
    for battery, option in ((0, ""), (1, "/1")):
        answers = {w: daemon.ask(f"battery/query/{w}{option}") for w in WORDS}
        wanted = {w: expected(product, profile, w, battery) for w in WORDS}
        assert answers == wanted, f"battery {battery}"


KNOWN = [
    ("arvel3s", "SerialNumber", 0, "3S1A2403150012700AB"),
    ("arvel3s", "Current", 1, "-640"),
    ("arvel3s", "Cell4V", 0, "4106"),
    ("arvel", "Protection", 1, "damaged"),
    ("farsel3n", "RemainPercent", 0, "85"),
    ("kx101", "Status", 1, "Plugout"),
]


@pytest.mark.parametrize("product,word,battery,reply", KNOWN)
def test_worked_out_values_match_known_ones(product, word, battery, reply):
    assert expected(product, load(product), word, battery) == reply


# option text: which battery it selects (arvel3s: 87 % and 52 %)
OPTIONS = [("", "87"), ("/0", "87"), ("/1", "52"), ("/01", "87"), ("/2", "87"),
           ("/ 1", "87"), ("/1 ", "87"), ("/one", "87")]


@pytest.mark.parametrize("option,reply", OPTIONS)
def test_only_the_option_one_selects_the_second_battery(daemon, option, reply):
    assert daemon.ask(f"battery/query/RemainPercent{option}") == reply


def test_second_battery_refused_on_a_one_battery_product(start_daemon):
    daemon = start_daemon(product="farsel3n")
    assert daemon.ask("battery/query/RemainPercent") == "85"
    for word in ("RemainPercent", "SerialNumber", "Status", "Current"):
        assert daemon.ask(f"battery/query/{word}/1") == ""
    assert daemon.ask("battery/query/RemainPercent") == "85"


# (current register low, high): Current reply, Status reply
CURRENTS = [
    (0x9C, 0xFF, "-100", "Discharging"),
    (0xF6, 0xFF, "-10", "Discharging"),
    (0x00, 0x00, "0", "Discharging"),
    (0x32, 0x00, "50", "Charging"),
    (0xFF, 0x7F, "32767", "Charging"),
    (0x00, 0x80, "-32768", "Discharging"),
    (0x01, 0x00, "1", "Charging"),
]


@pytest.mark.parametrize("low,high,current,status", CURRENTS)
def test_signed_current_and_status(start_daemon, tmp_path, low, high, current, status):
    profile = variant("arvel", tmp_path, {(0xB2, 0x02): {0x19: low, 0x1A: high}})
    daemon = start_daemon(product="arvel", profile=profile)
    assert daemon.ask("battery/query/Current/1") == current
    assert daemon.ask("battery/query/Status/1") == status
    assert daemon.ask("battery/query/Current") == "-850"


def test_empty_slot_is_plugout_even_when_its_current_cannot_be_read(start_daemon, tmp_path):
    profile = variant("arvel3s", tmp_path, {(0xB2, 0x00): {0x14: 0}},
                      faults=[(0xB2, 0x02, "timeout", 0)])
    daemon = start_daemon(product="arvel3s", profile=profile)
    assert daemon.ask("battery/query/Status/1") == "Plugout"
    assert daemon.ask("battery/query/Current/1") == ""
    assert daemon.ask("battery/query/Status") == "Discharging"


@pytest.mark.parametrize("mode", ["timeout", "fail"])
def test_present_battery_whose_current_fails_has_no_status(start_daemon, tmp_path, mode):
    profile = variant("arvel3s", tmp_path, faults=[(0xB1, 0x02, mode, 0)])
    daemon = start_daemon(product="arvel3s", profile=profile)
    assert daemon.ask("battery/query/Status") == ""
    assert daemon.ask("battery/query/Cyclecount") == ""  # same page
    assert daemon.ask("battery/query/RemainPercent") == "87"
    assert daemon.ask("battery/query/Status/1") == "Discharging"


@pytest.mark.parametrize("flag,reply", [(0, "ok"), (1, "damaged"), (2, "damaged"), (255, "damaged")])
def test_protection_flag(start_daemon, tmp_path, flag, reply):
    profile = variant("arvel", tmp_path, {(0xB1, 0x09): {0x15: flag}})
    daemon = start_daemon(product="arvel", profile=profile)
    assert daemon.ask("battery/query/Protection") == reply


def test_serial_number_with_zero_registers_is_shorter(start_daemon, tmp_path):
    profile = variant("arvel3s", tmp_path, {(0xB1, 0x05): {r: 0 for r in range(0x15, 0x1B)}})
    daemon = start_daemon(product="arvel3s", profile=profile)
    assert daemon.ask("battery/query/SerialNumber") == "3S1A240315001"
    assert daemon.ask("computer/query/SerialNumber") == "A3S24031500127"


@pytest.mark.parametrize("word", ["Brightness", "UlmarVersion", "ECVersion", "CpuUsage", "Pop"])
def test_words_of_other_actions_answer_empty(daemon, word):
    assert daemon.ask(f"battery/query/{word}") == ""
    assert daemon.ask(f"battery/query/{word}/1") == ""
