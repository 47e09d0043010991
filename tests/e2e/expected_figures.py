"""What `ulmarctl status` and `ulmarctl metrics` should show for a battery
of a simulated product, computed from the product's profile: the battery
replies as its registers give them (test_battery_query.expected), converted
here independently of the client, with decimal rounding (halves up)."""

from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

from hardware_profiles import load
from test_battery_query import expected as battery_reply

BATTERY_WORDS = ["RemainPercent", "DesignCapacity", "FullChargeCapacity", "RemainingCapacity",
                 "Voltage", "Current", "Status", "Temperature", "Cyclecount", "Protection"]


def battery_replies(product, battery):
    """{word: reply} of one battery, "" where the product answers empty."""
    profile = load(product)
    return {w: battery_reply(product, profile, w, battery) for w in BATTERY_WORDS}


def exact(replies):
    """The battery's figures as exact fractions in the units of the JSON keys
    (%, mAh, V, A, °C, flags), None where not available."""
    def number(word, scale=1, offset=0):
        text = replies[word]
        return None if text == "" else (Fraction(int(text)) - offset) * scale

    figures = {
        "charge_percent": number("RemainPercent"),
        "design_capacity_mah": number("DesignCapacity"),
        "full_charge_capacity_mah": number("FullChargeCapacity"),
        "remaining_capacity_mah": number("RemainingCapacity"),
        "voltage_v": number("Voltage", Fraction(1, 1000)),
        "current_a": number("Current", Fraction(1, 1000)),
        "temperature_c": number("Temperature", Fraction(1, 10), Fraction(27315, 10)),
        "cycle_count": number("Cyclecount"),
        "present": {"": None, "Plugout": False}.get(replies["Status"], True),
        "protection_damaged": {"": None, "ok": False, "damaged": True}[replies["Protection"]],
    }
    full, design = figures["full_charge_capacity_mah"], figures["design_capacity_mah"]
    remaining, current = figures["remaining_capacity_mah"], figures["current_a"]
    figures["health_percent"] = full / design * 100 if full is not None and design else None
    figures["time_to_empty_s"] = figures["time_to_full_s"] = None
    if remaining is not None and current:
        if current < 0:
            figures["time_to_empty_s"] = remaining / (-current * 1000) * 3600
        elif full is not None:
            figures["time_to_full_s"] = max(Fraction(0), full - remaining) / (current * 1000) * 3600
    return figures


def places(value, digits):
    """Decimal text with `digits` places, halves rounded away from zero."""
    quantum = Decimal(1).scaleb(-digits)
    exact_value = Decimal(value.numerator) / Decimal(value.denominator)
    text = str(exact_value.quantize(quantum, rounding=ROUND_HALF_UP))
    return "0" + text[2:] if text.startswith("-0") and set(text[1:]) <= set("0.") else text


def whole(value):
    """The nearest whole number, halves away from zero."""
    return Fraction(int((Decimal(value.numerator) / value.denominator).quantize(0, ROUND_HALF_UP)))


def duration(seconds):
    minutes = int((Decimal(seconds.numerator) / seconds.denominator / 60).quantize(0, ROUND_HALF_UP))
    return f"{minutes} min" if minutes < 60 else f"{minutes // 60} h {minutes % 60} min"


def for_people(replies):
    """{label: text} of the battery's lines in `ulmarctl status`."""
    f = exact(replies)
    na = "not available"

    def show(key, fmt):
        return na if f[key] is None else fmt(f[key])

    lines = {
        "Remaining percent": show("charge_percent", lambda v: f"{v} %"),
        "Design capacity": show("design_capacity_mah", lambda v: f"{v} mAh"),
        "Full charge capacity": show("full_charge_capacity_mah", lambda v: f"{v} mAh"),
        "Remaining capacity": show("remaining_capacity_mah", lambda v: f"{v} mAh"),
        "Voltage": show("voltage_v", lambda v: places(v, 2) + " V"),
        "Current": show("current_a", lambda v: ("+" if v > 0 else "") + places(v, 3) + " A"),
        "Status": {"": na, "Plugout": "no battery", "Charging": "charging",
                   "Discharging": "discharging"}[replies["Status"]],
        "Temperature": show("temperature_c", lambda v: places(v, 1) + " °C"),
        "Cycle count": show("cycle_count", str),
        "Protection": {"": na, "ok": "ok", "damaged": "damaged"}[replies["Protection"]],
        "Health": show("health_percent", lambda v: places(v, 1) + " %"),
    }
    if f["time_to_empty_s"] is not None:
        lines["Time to empty"] = duration(f["time_to_empty_s"])
    if f["time_to_full_s"] is not None:
        lines["Time to full"] = duration(f["time_to_full_s"])
    return lines


# Battery metric name (after "vorn_ulmar_battery_") -> (JSON key, factor to the base unit).
BATTERY_METRICS = {
    "present": ("present", 1),
    "charge_ratio": ("charge_percent", Fraction(1, 100)),
    "charge_amperehours": ("remaining_capacity_mah", Fraction(1, 1000)),
    "charge_full_amperehours": ("full_charge_capacity_mah", Fraction(1, 1000)),
    "charge_full_design_amperehours": ("design_capacity_mah", Fraction(1, 1000)),
    "voltage_volts": ("voltage_v", 1),
    "current_amperes": ("current_a", 1),
    "temp_celsius": ("temperature_c", 1),
    "cyclecount": ("cycle_count", 1),
    "protection_damaged": ("protection_damaged", 1),
    "health_ratio": ("health_percent", Fraction(1, 100)),
    "time_to_empty_seconds": ("time_to_empty_s", 1),
    "time_to_full_seconds": ("time_to_full_s", 1),
}


def battery_metrics(replies):
    """{metric name: value} of one battery in base units; absent figures left out."""
    f = exact(replies)
    values = {}
    for name, (key, factor) in BATTERY_METRICS.items():
        if f[key] is None:
            continue
        value = Fraction(int(f[key])) if isinstance(f[key], bool) else f[key] * factor
        if name.startswith("time_to_"):
            value = whole(value)
        values[f"vorn_ulmar_battery_{name}"] = value
    return values
