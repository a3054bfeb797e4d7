#!/usr/bin/env python3
"""Writes resources/CountryCodes.plist, the onboarding client's country
table: each ISO 3166-1 country name, lower-cased, to its two-letter code,
from Debian's iso-codes (package iso-codes)."""
import json
import plistlib
import sys
from pathlib import Path

SOURCE = Path("/usr/share/iso-codes/json/iso_3166-1.json")
TARGET = Path(__file__).resolve().parents[2] / "resources" / "CountryCodes.plist"

def main() -> int:
    countries = json.loads(SOURCE.read_text(encoding="utf-8"))["3166-1"]
    table = {country["name"].lower(): country["alpha_2"] for country in countries}
    with TARGET.open("wb") as out:
        plistlib.dump(table, out, sort_keys=True)
    print(f"{TARGET}: {len(table)} countries")
    return 0

if __name__ == "__main__":
    sys.exit(main())
