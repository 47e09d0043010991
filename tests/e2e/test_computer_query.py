"""computer/query over ZeroMQ on the simulated products: every command word
answers the value the product's firmware table or controller holds, or the
empty text where the product has no such function."""

import time

import pytest

from hardware_profiles import Registers, load, variant

PRODUCTS = ["arvel3s", "arvel", "farsel3n", "plm1r", "kx101"]

# The words each product answers from its controller; the identity texts,
# the SDK version and the service version are answered everywhere.
EVERYWHERE = {"SerialNumber", "ProductName", "PlatformName", "SDKVersion", "BIOSVersion",
              "BIOSBuildDate", "UlmarVersion"}
CONTROLLER = {
    "arvel3s": {"AdaptorStatus", "ECVersion", "Touch", "BackLight"},
    "arvel": {"AdaptorStatus", "ECVersion", "Touch", "BackLight"},
    "farsel3n": {"AdaptorStatus", "ECVersion", "Touch", "BackLight", "GetDeviceType",
                 "GetPowerSync", "GetFarselLedMode"},
    "plm1r": {"AdaptorStatus", "ECVersion", "Touch", "BackLight", "GetTemperature1",
              "PowerSupplyModel", "PowerSupplyVout"},
    "kx101": set(),
}
WORDS = sorted(EVERYWHERE | set().union(*CONTROLLER.values()))


def code_name(smbios):
    """The upper-cased 12-character OEM string that names the firmware, or
    None."""
    oem = smbios.get("oem") or [""]
    upper = oem[0].upper()
    return upper if len(oem[0]) == 12 and ".V" in upper else None


def linear_volts(raw, mode):
    if mode >> 4 == 0x1:
        return raw / 2 ** ((16 - (mode & 0x0F)) & 0x0F)
    if not mode & 0x10:
        return raw * 2 ** (mode & 0x0F)
    return float(raw)


def ec_version(regs):
    r = [regs.byte(0xA1, 0x02, 0x13 + i) for i in range(17)]
    return "%x%x/%x/%x " % tuple(r[1:5]) + "".join(chr(b) for b in r[5:17] if b)


def expected(product, profile, word):
    """The reply the product's profile calls for, worked out from its
    firmware table and registers."""
    if word not in EVERYWHERE | CONTROLLER[product]:
        return ""
    smbios, regs = profile["smbios"], Registers(profile)
    oem = (smbios.get("oem") or [""])[0]
    on_off = lambda bit: "On" if bit else "Off"
    values = {
        "SerialNumber": lambda: smbios["system"]["serial"],
        "ProductName": lambda: smbios["system"]["product"],
        "PlatformName": lambda: code_name(smbios) or oem or smbios["system"]["product"],
        "SDKVersion": lambda: "USDK_L_3.19",
        "BIOSVersion": lambda: code_name(smbios) or smbios["bios"]["version"],
        "BIOSBuildDate": lambda: smbios["bios"]["date"],
        "UlmarVersion": lambda: "2.1.186",
        "AdaptorStatus": lambda: "Plugin" if regs.byte(0xB1, 0x00, 0x13) & 0x01 else "Plugout",
        "ECVersion": lambda: ec_version(regs),
        "Touch": lambda: on_off(regs.byte(0xA2, 0x01, 0x16) & 0x80),
        "BackLight": lambda: on_off(regs.byte(0xA2, 0x01, 0x14) & 0x04),
        "GetDeviceType": lambda: "1" if regs.byte(0xDF, 0x01, 0x14) & 0x01 else "0",
        "GetPowerSync": lambda: str(regs.byte(0xDF, 0x02, 0x14)),
        "GetFarselLedMode": lambda: str(regs.byte(0xEA, 0x02, 0x14)),
        "GetTemperature1": lambda: str(regs.byte(0x82, 0x01, 0x14)),
        "PowerSupplyModel": lambda: regs.text(0xB3, 0x01, 0x14, 0x19),
        "PowerSupplyVout": lambda: "%g" % linear_volts(regs.word(0xB3, 0x02, 0x15),
                                                       regs.byte(0xB3, 0x02, 0x14)),
    }
    return values[word]()


@pytest.mark.parametrize("product", PRODUCTS)
def test_every_word_on_every_product(start_daemon, product):
    daemon = start_daemon(product=product)
    profile = load(product)
    answers = {word: daemon.ask(f"computer/query/{word}") for word in WORDS}
    wanted = {word: expected(product, profile, word) for word in WORDS}
    assert answers == wanted
    # Each answered word is a real value, not an empty text by accident.
    assert all(wanted[w] for w in EVERYWHERE | CONTROLLER[product])


# Values read off the profiles by hand, to hold the worked-out ones above
# against.
KNOWN = [
    ("arvel3s", "PlatformName", "BARV3S.V1.07"),
    ("arvel3s", "ECVersion", "2024/3/15 ARV3S-EC-107"),
    ("arvel", "BIOSVersion", "2.14"),
    ("kx101", "PlatformName", "VORN-KX-101"),
    ("plm1r", "PowerSupplyVout", "24"),
    ("plm1r", "PowerSupplyModel", "LCM600"),
    ("farsel3n", "GetFarselLedMode", "2"),
]


@pytest.mark.parametrize("product,word,reply", KNOWN)
def test_worked_out_values_match_known_ones(product, word, reply):
    assert expected(product, load(product), word) == reply


NOT_HERE = ["WLANSSID", "IP", "CpuUsage", "HostName", "RemainPercent", "Brightness",
            "SetFarselLedMode", "Push", "PowerOff"]


@pytest.mark.parametrize("word", NOT_HERE)
def test_words_of_other_actions_answer_empty(daemon, word):
    assert daemon.ask(f"computer/query/{word}") == ""


def test_an_option_changes_nothing(daemon):
    for word in ("SerialNumber", "Touch", "UlmarVersion"):
        plain = daemon.ask(f"computer/query/{word}")
        assert plain != ""
        assert daemon.ask(f"computer/query/{word}/abc") == plain
        assert daemon.ask(f"computer/query/{word}/1") == plain


# (product, registers set on top, word, reply)
STATES = [
    ("arvel3s", {(0xB1, 0x00): {0x13: 0}}, "AdaptorStatus", "Plugout"),
    ("arvel3s", {(0xB1, 0x00): {0x13: 0x81}}, "AdaptorStatus", "Plugin"),
    ("arvel", {(0xA2, 0x01): {0x16: 0x7F}}, "Touch", "Off"),
    ("arvel", {(0xA2, 0x01): {0x14: 0xFB}}, "BackLight", "Off"),
    ("arvel", {(0xA2, 0x01): {0x14: 0x04}}, "BackLight", "On"),
    ("farsel3n", {(0xDF, 0x01): {0x14: 0}}, "GetDeviceType", "0"),
    ("farsel3n", {(0xDF, 0x01): {0x14: 0x02}}, "GetDeviceType", "0"),
    ("farsel3n", {(0xDF, 0x01): {0x14: 0x03}}, "GetDeviceType", "1"),
    ("farsel3n", {(0xDF, 0x02): {0x14: 200}}, "GetPowerSync", "200"),
    ("farsel3n", {(0xEA, 0x02): {0x14: 4}}, "GetFarselLedMode", "4"),
    ("plm1r", {(0x82, 0x01): {0x14: 255}}, "GetTemperature1", "255"),
    # Output voltage: mode byte 0x14, raw value 0x15 (low) and 0x16 (high).
    ("plm1r", {(0xB3, 0x02): {0x14: 0x17, 0x15: 0x80, 0x16: 0x26}}, "PowerSupplyVout", "19.25"),
    ("plm1r", {(0xB3, 0x02): {0x14: 0x17, 0x15: 0x00, 0x16: 0x18}}, "PowerSupplyVout", "12"),
    ("plm1r", {(0xB3, 0x02): {0x14: 0x02, 0x15: 3, 0x16: 0}}, "PowerSupplyVout", "12"),
    ("plm1r", {(0xB3, 0x02): {0x14: 0x30, 0x15: 7, 0x16: 0}}, "PowerSupplyVout", "7"),
    ("plm1r", {(0xB3, 0x02): {0x14: 0x17, 0x15: 0xFF, 0x16: 0xFF}}, "PowerSupplyVout", "127.998"),
    ("plm1r", {(0xB3, 0x01): {0x14: ord("L"), 0x15: 0, 0x16: ord("X")}}, "PowerSupplyModel", "LX600"),
]


@pytest.mark.parametrize("product,registers,word,reply", STATES,
                         ids=[f"{s[0]}-{s[2]}-{s[3]}" for s in STATES])
def test_values_of_profiles_written_here(start_daemon, tmp_path, product, registers, word, reply):
    daemon = start_daemon(product=product, profile=variant(product, tmp_path, registers))
    assert daemon.ask(f"computer/query/{word}") == reply


# (fault mode, status reads until done, reply of computer/query/Touch)
WAITS = [
    ("timeout", 0, ""),
    ("fail", 0, ""),
    ("busy", 50, "On"),
    ("busy", 100, "On"),   # done on the last poll of the wait
    ("busy", 101, ""),     # one poll too late
]


@pytest.mark.parametrize("mode,reads,reply", WAITS, ids=[f"{w[0]}{w[1]}" for w in WAITS])
def test_controller_page_that_is_slow_or_fails(start_daemon, tmp_path, mode, reads, reply):
    profile = variant("arvel3s", tmp_path, faults=[(0xA2, 0x01, mode, reads)])
    daemon = start_daemon(product="arvel3s", profile=profile)
    assert daemon.ask("computer/query/Touch") == reply
    assert daemon.ask("computer/query/BackLight") == reply  # the same page
    # Other pages and the next requests are served normally.
    assert daemon.ask("computer/query/AdaptorStatus") == "Plugin"
    assert daemon.ask("computer/query/SerialNumber") == "A3S24031500127"


def test_timed_out_page_waits_out_the_controller(start_daemon, tmp_path):
    profile = variant("arvel3s", tmp_path, faults=[(0xA2, 0x01, "timeout", 0)])
    daemon = start_daemon(product="arvel3s", profile=profile)
    started = time.monotonic()
    assert daemon.ask("computer/query/Touch") == ""
    # The controller is given its hundred polls of 1 ms before the call fails.
    assert time.monotonic() - started >= 0.1
    assert daemon.ask("computer/query/ECVersion") == "2024/3/15 ARV3S-EC-107"
