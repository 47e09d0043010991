"""tools/smbios-table: its tables held against dmidecode, the reference
decoder, plus the description forms and the errors it refuses."""

import json
import os
import re
import shutil
import struct
import subprocess
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
TOOL = REPO / "tools" / "smbios-table"
PYTHON = "/usr/bin/python3"
DMIDECODE = shutil.which("dmidecode", path=os.pathsep.join(
    [os.environ.get("PATH", ""), "/usr/sbin", "/sbin"]))
needs_dmidecode = pytest.mark.skipif(DMIDECODE is None, reason="dmidecode is not installed")

KEYWORDS = [  # (dmidecode -s keyword, section, key)
    ("bios-vendor", "bios", "vendor"),
    ("bios-version", "bios", "version"),
    ("bios-release-date", "bios", "date"),
    ("system-manufacturer", "system", "manufacturer"),
    ("system-product-name", "system", "product"),
    ("system-version", "system", "version"),
    ("system-serial-number", "system", "serial"),
    ("baseboard-manufacturer", "board", "manufacturer"),
    ("baseboard-product-name", "board", "product"),
    ("baseboard-version", "board", "version"),
    ("baseboard-serial-number", "board", "serial"),
]

DESCRIPTIONS = {
    "full": {
        "bios": {"vendor": "Vorn Industrial", "version": "BARV3S.V1.07", "date": "03/14/2024"},
        "system": {"manufacturer": "Vorn", "product": "VORN-PW", "version": "A2", "serial": "PW-0042"},
        "board": {"manufacturer": "Vorn Boards", "product": "MB-7", "version": "r3", "serial": "B-99"},
        "oem": ["BARV3S.V1.07", "VORN-KX-116", "third string"],
        "extra": [{"type": 200, "handle": 4096, "formatted": "01 02 0a", "strings": ["a", "b"]},
                  {"type": 201, "formatted": "", "strings": []}],
    },
    "unset strings": {
        "bios": {"vendor": "V", "version": "", "date": "01/01/2020"},
        "system": {"manufacturer": "", "product": "Only Product"},
        "board": {"serial": "S-1"},
        "oem": [],
    },
    "system only": {"system": {"manufacturer": "M", "product": "P", "version": "V", "serial": "S"}},
    "empty": {},
}


def run_tool(*args, stdin=None):
    return subprocess.run([PYTHON, str(TOOL), *map(str, args)], input=stdin,
                          capture_output=True, text=True)


def write_json(path, data):
    path.write_text(json.dumps(data))
    return path


def make(tmp_path, description):
    source = write_json(tmp_path / "description.json", description)
    table, dump = tmp_path / "table.DMI", tmp_path / "table.dump"
    result = run_tool(source, table, "--dump", dump)
    assert result.returncode == 0, result.stderr
    return table.read_bytes(), dump


def dmidecode(dump, *args):
    result = subprocess.run([DMIDECODE, "--from-dump", str(dump), *args],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def walk(table):
    """(type, handle, formatted, strings) of every structure, by the layout rules."""
    out, offset = [], 0
    while offset < len(table):
        kind, length, handle = struct.unpack_from("<BBH", table, offset)
        end = table.index(b"\0\0", offset + length) + 2
        strings = [s.decode() for s in table[offset + length:end].split(b"\0") if s]
        out.append((kind, handle, table[offset + 4:offset + length], strings))
        offset = end
    return out


@needs_dmidecode
@pytest.mark.parametrize("name", DESCRIPTIONS)
def test_dmidecode_reads_every_identity_string(tmp_path, name):
    description = DESCRIPTIONS[name]
    _, dump = make(tmp_path, description)
    full = dmidecode(dump)
    assert not re.search(r"invalid|broken|wrong|checksum", full, re.IGNORECASE), full
    for keyword, section, key in KEYWORDS:
        if section not in description:
            continue
        given = description[section].get(key, "")
        assert dmidecode(dump, "-s", keyword).rstrip("\n") == (given or "Not Specified"), keyword


@needs_dmidecode
@pytest.mark.parametrize("name", DESCRIPTIONS)
def test_dmidecode_reads_oem_strings_in_order(tmp_path, name):
    description = DESCRIPTIONS[name]
    _, dump = make(tmp_path, description)
    listed = re.findall(r"String \d+: (.*)", dmidecode(dump, "-q", "-t", "11"))
    assert listed == description.get("oem", [])


@needs_dmidecode
def test_dmidecode_reads_extra_structures_byte_for_byte(tmp_path):
    description = DESCRIPTIONS["full"]
    _, dump = make(tmp_path, description)
    for extra in description["extra"]:
        text = dmidecode(dump, "-u", "-t", str(extra["type"]))
        area = bytes.fromhex(extra["formatted"])
        match = re.search(r"Handle 0x([0-9A-F]{4}), DMI type (\d+), (\d+) bytes", text)
        assert match, text
        handle = int(match.group(1), 16)
        if "handle" in extra:
            assert handle == extra["handle"]
        assert int(match.group(2)) == extra["type"]
        assert int(match.group(3)) == 4 + len(area)
        header = bytes([extra["type"], 4 + len(area)]) + struct.pack("<H", handle)
        data = re.search(r"Header and Data:\n((?:\t\t.*\n)+)", text).group(1)
        assert bytes.fromhex(data.replace("\t", " ")) == header + area
        strings = re.search(r"Strings:\n((?:\t\t.*\n)*)", text)
        decoded = strings.group(1).split("\n")[1::2] if strings else []
        assert [s.strip() for s in decoded if s.strip()] == extra["strings"]


@pytest.mark.parametrize("name", DESCRIPTIONS)
def test_table_is_the_dump_body_and_ends_with_end_of_table(tmp_path, name):
    table, dump = make(tmp_path, DESCRIPTIONS[name])
    raw = dump.read_bytes()
    assert raw[:5] == b"_SM3_" and sum(raw[:raw[6]]) % 256 == 0
    size, address = struct.unpack_from("<IQ", raw, 12)
    assert (size, address) == (len(table), 0x20)
    assert raw[0x20:] == table
    structures = walk(table)
    assert structures[-1][0] == 127 and structures[-1][2] == b""
    assert [s[0] for s in structures].count(127) == 1
    handles = [s[1] for s in structures]
    assert len(set(handles)) == len(handles)


def test_profile_file_gives_the_same_table(tmp_path):
    description = DESCRIPTIONS["full"]
    plain, _ = make(tmp_path, description)
    profile = write_json(tmp_path / "profile.json",
                         {"name": "arvel3s", "ec": {"anything": 1}, "smbios": description})
    out = tmp_path / "from-profile.DMI"
    assert run_tool(profile, out).returncode == 0
    assert out.read_bytes() == plain


def test_description_from_stdin_and_nested_output_folder(tmp_path):
    out = tmp_path / "root" / "sys" / "firmware" / "dmi" / "tables" / "DMI"
    result = run_tool("-", out, stdin=json.dumps({"oem": ["X"]}))
    assert result.returncode == 0, result.stderr
    assert [(s[0], s[3]) for s in walk(out.read_bytes())] == [(11, ["X"]), (127, [])]


@pytest.mark.parametrize("description", [
    {"extra": [{"type": 300}]},
    {"extra": [{"type": -1}]},
    {"extra": [{"type": 200, "formatted": "0g"}]},
    {"extra": [{"type": 200, "formatted": "00" * 252}]},
    {"extra": [{"type": 200, "handle": 70000}]},
    {"extra": [{"type": 200, "handle": 5}, {"type": 201, "handle": 5}]},
    {"extra": [{"type": 200, "strings": [""]}]},
    {"oem": ["fine", ""]},
    {"oem": ["nul\u0000inside"]},
    {"oem": "not a list"},
    {"system": {"product": 7}},
    {"bios": ["not", "an", "object"]},
    ["not an object"],
], ids=lambda d: json.dumps(d)[:40])
def test_bad_descriptions_are_refused_without_output(tmp_path, description):
    out = tmp_path / "table.DMI"
    result = run_tool(write_json(tmp_path / "bad.json", description), out)
    assert result.returncode == 2
    assert result.stderr.startswith("smbios-table: ")
    assert not out.exists()


def test_missing_outputs_and_unreadable_description(tmp_path):
    assert run_tool(write_json(tmp_path / "d.json", {})).returncode != 0
    assert run_tool(tmp_path / "absent.json", tmp_path / "out").returncode == 2
    (tmp_path / "broken.json").write_text("{")
    assert run_tool(tmp_path / "broken.json", tmp_path / "out").returncode == 2
