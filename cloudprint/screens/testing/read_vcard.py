#!/usr/bin/python3
"""Reads a vCard file with vobject and prints its name and e-mail addresses,
one a line ("FN:<name>", "EMAIL:<address>"); fails on a card vobject
cannot read."""
import sys

import vobject

with open(sys.argv[1], encoding="utf-8") as source:
    cards = list(vobject.readComponents(source.read()))
if len(cards) != 1:
    sys.exit("expected one card, found %d" % len(cards))
card = cards[0]
print("VERSION:" + card.version.value)
print("FN:" + card.fn.value)
for email in card.contents.get("email", []):
    print("EMAIL:" + email.value)
