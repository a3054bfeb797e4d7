#!/usr/bin/env python3
"""Tests which changed headers scripts/check-changed parses on their own."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_changed", os.path.join(HERE, "check-changed"))
_spec = importlib.util.spec_from_loader("check_changed", _loader)
check_changed = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_changed)


class HeadersToCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for header in ("area/Thing.h", "area/Other.h", "area/sub/Inner.h"):
            self.write(header, "#pragma once\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def entry(self, name, text, extra=""):
        path = self.write(name, text)
        return {"directory": os.path.join(self.root, "build"), "file": path,
                "command": f"clang++ -I{self.root} {extra} -o x.o -c {path}"}

    def test_first_include(self):
        thing = os.path.join(self.root, "area/Thing.h")
        inner = os.path.join(self.root, "area/sub/Inner.h")
        cases = [
            ("path from the root", '#include "area/Thing.h"\nint x;\n', "", thing),
            ("sibling, after comments", '// Copyright\n/* a\n   block */\n\n#include "Thing.h"\n', "", thing),
            ("folder below", '#include "sub/Inner.h"\n', "", inner),
            ("-I given apart", '#include "area/Thing.h"\n', f"-I {self.root}", thing),
            ("comment after it", '#include "Thing.h"  // its own header\n', "", thing),
            ("a block comment naming /* and //", '/* see a/*.h // here */\n#include "Thing.h"\n', "", thing),
            ("a slash-star inside a line comment",
             '// globs like a/*.h\n#define WITH_MORE 1\n/* note */\n#include "Thing.h"\n',
             "", None),
            ("an unended block comment", '/* never ended\n#include "Thing.h"\n', "", None),
            ("code after it on its line", '#include "Thing.h" int x;\n', "", None),
            ("a define first", '#define WITH_MORE 1\n#include "Thing.h"\n', "", None),
            ("a system header first", '#include <vector>\n#include "Thing.h"\n', "", None),
            ("code first", 'int x;\n#include "Thing.h"\n', "", None),
            ("a header forced in first", '#include "Thing.h"\n', "-include area/Other.h", None),
            ("no such header", '#include "Missing.h"\n', "", None),
            ("no include at all", "int main() {}\n", "", None),
        ]
        for what, text, extra, expected in cases:
            with self.subTest(what):
                self.assertEqual(check_changed.first_include(self.entry("area/Thing.cpp", text, extra)),
                                 expected)

    def test_only_headers_no_checked_source_includes_first_get_their_own_unit(self):
        thing, other, inner = (os.path.join(self.root, h)
                               for h in ("area/Thing.h", "area/Other.h", "area/sub/Inner.h"))
        sources = [
            self.entry("area/Thing.cpp", '#include "Thing.h"\n#include "Other.h"\n'),
            self.entry("area/Use.cpp", '#include <string>\n#include "sub/Inner.h"\n'),
        ]
        self.assertEqual(check_changed.headers_to_check(sources, [inner, other, thing]), [inner, other])
        self.assertEqual(check_changed.headers_to_check([], [thing]), [thing])


if __name__ == "__main__":
    unittest.main()
