"""Reading and varying the simulated products' profiles for the hardware
action tests: register values as the controller would hand them out, and
copies of a product with some registers, pages or faults changed."""

import json
from pathlib import Path

from conftest import SIM


def number(text):
    return text if isinstance(text, int) else int(text, 0)


def load(product):
    return json.loads((SIM / f"{product}.json").read_text())


def pages(profile):
    """{(command, sub): {register: value}} of a profile."""
    table = {}
    for page in profile.get("pages", []):
        key = (number(page["command"]), number(page["sub"]))
        registers = table.setdefault(key, {})
        for register, value in page["registers"].items():
            registers[number(register)] = number(value)
    return table


def read_state(path):
    """The register pages the simulated controller left in its state file;
    empty when no write has happened."""
    path = Path(path)
    return pages(json.loads(path.read_text())) if path.exists() else {}


class Registers:
    """The registers of one profile, read the way a mailbox read loads a page
    (0 where the page has none)."""

    def __init__(self, profile):
        self.table = pages(profile)

    def byte(self, command, sub, register):
        return self.table.get((command, sub), {}).get(register, 0)

    def word(self, command, sub, register):
        return self.byte(command, sub, register) | self.byte(command, sub, register + 1) << 8

    def text(self, command, sub, first, last):
        """Characters of registers first..last; zero bytes add nothing."""
        return "".join(chr(b) for b in (self.byte(command, sub, r) for r in range(first, last + 1)) if b)


def variant(product, directory, registers=None, faults=(), drop=()):
    """A copy of the product's profile (SMBIOS identity included) written to
    `directory`: `registers` {(command, sub): {register: value}} set on top,
    pages in `drop` removed, `faults` [(command, sub, mode, reads)] added."""
    profile = load(product)
    kept = [p for p in profile["pages"]
            if (number(p["command"]), number(p["sub"])) not in set(drop)]
    for (command, sub), values in (registers or {}).items():
        page = next((p for p in kept
                     if (number(p["command"]), number(p["sub"])) == (command, sub)), None)
        if page is None:
            page = {"command": hex(command), "sub": hex(sub), "registers": {}}
            kept.append(page)
        page["registers"] = {hex(number(r)): number(v) for r, v in page["registers"].items()}
        page["registers"].update({hex(r): v for r, v in values.items()})
    profile["pages"] = kept
    profile["faults"] = [dict(command=hex(c), sub=hex(s), mode=m, **({"reads": n} if n else {}))
                         for c, s, m, n in faults]
    path = Path(directory) / f"{product}-variant.json"
    path.write_text(json.dumps(profile, indent=1))
    return path
