#!/usr/bin/env python3
"""The image names and localisation keys the application's code asks for.

Usage: resource_names.py SOURCE_DIR OUT_DIR
Writes OUT_DIR/image-names.txt and OUT_DIR/string-keys.txt, one name a line,
each followed by a tab and the first file that uses it.

Image names are found by the house conventions, not by running the code:
- the literal argument of a call whose name ends in "named" or "ImageName"
  (`Image::named("Checkbox_On")`, `navigationBarButtonItemWithImageName(...)`);
- any string literal shaped like an artwork name: one of the artwork
  prefixes below followed by more of the name ("icon-help-normal",
  "Ctrl_Spin_L", "TableView_Grey_Top"), or a capitalised name ending in
  "Icon" ("CancelJobIcon");
- a stem in a class that appends state suffixes (`stem + "-normal"` in its
  header or source): the stem with each suffix the class appends;
- the image names of the resources' property lists ("imageName" and the
  like), and the few names listed below that the code joins from parts.
Image names carrying a bitmap extension lose it ("VQ_logo.png" -> "VQ_logo").

Localisation keys are literals shaped like keys ("c" and a capital letter,
digit or "%": "cSkip", "c%dBytes") in the code and the string values of the
resources' property lists, and the section and page names of the help
catalogues.

Test sources, test helpers and benchmarks are not read, except the test
tools that show screens of their own (TEST_TOOLS_READ).
"""

import os
import re
import sys

TOP_FOLDERS_SKIPPED = {".git", "tests", "bench", "resources", "scripts", "docs", "cmake"}
FOLDERS_SKIPPED = {"testing", "testdata"}
# Test tools whose windows show texts of their own: their keys need English
# text like the application's.
TEST_TOOLS_READ = ("tests/support/onboarding-host",)

IMAGE_PREFIXES = (
    "icon-", "button-", "home-button-", "switcher-", "empty-", "agreements-", "notification-",
    "verticalink-", "tableViewCell_", "toolbar_", "ToolBar_", "Btn_", "Ctrl_", "Icon_", "Image_",
    "TableView_", "TableWhite_", "Status_", "Popover_", "PopoverArea_", "ModalArea_", "Modal_",
    "Dropdown_", "PageControl_", "Nav_", "NavBar-", "Nav-", "Saving_", "Settings_", "ActionSheet_",
    "Wi-Fi-Signal-", "Wi-FiNetwork_", "DirectNetwork_", "iPad_", "iPhone_",
)
STATE_SUFFIXES = ("-normal", "-pressed", "-disabled")
BITMAP_EXTENSIONS = (".png", ".jpg", ".gif")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
NAMED_CALL = re.compile(r'(?:Image::named|imageNamed|WithImageName)\(\s*(?:std::string\()?\s*"([^"\\\n]+)"')
PLIST_IMAGE = re.compile(r'<key>(?:\w*[Ii]mageName|CFBundleIconFile)</key>\s*<string>([^<]+)</string>')

# Names the scan cannot see because the code joins them from parts
# ("icon-" + base + "-normal"): kept here by hand, with where they are made.
NAMES_BUILT_FROM_PARTS = {
    "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.cpp": [
        "icon-print-normal", "icon-print-pressed", "icon-print-disabled",
        "icon-share-normal", "icon-share-pressed",
        "icon-delete-normal", "icon-delete-pressed",
        "icon-rename-normal", "icon-rename-pressed",
    ],
}
KEY = re.compile(r'^c[A-Z0-9%][A-Za-z0-9_%@]*$')
IMAGE_SHAPE = re.compile(r'^[A-Za-z][A-Za-z0-9_!.-]*$')
PLIST_STRING = re.compile(r'<string>([^<]*)</string>')
HELP_NAME = re.compile(r'<Name>([^<]*)</Name>')


def code_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        parts = [] if relative == "." else relative.split(os.sep)
        if parts and (parts[0] in TOP_FOLDERS_SKIPPED or parts[0].startswith("build")):
            subfolders[:] = []
            continue
        if any(part in FOLDERS_SKIPPED for part in parts):
            subfolders[:] = []
            continue
        for name in sorted(files):
            if name.endswith((".cpp", ".h")) and not name.endswith("_test.cpp"):
                yield os.path.join(folder, name)
    for tool in TEST_TOOLS_READ:
        folder = os.path.join(root, tool)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def without_bitmap_extension(name):
    for extension in BITMAP_EXTENSIONS:
        if name.endswith(extension):
            return name[: -len(extension)]
    return name


ICON_NAME = re.compile(r'^[A-Z][A-Za-z]*Icon$')  # "AboutIcon", "CancelJobIcon"


def is_artwork_name(text):
    if ICON_NAME.match(text):
        return True
    return (IMAGE_SHAPE.match(text) is not None and text.startswith(IMAGE_PREFIXES)
            and not text.endswith(("-", "_")) and text not in IMAGE_PREFIXES)


def scan(root):
    images = {}
    keys = {}
    paths = list(code_files(root))
    # A class's header and source append suffixes for each other's stems.
    texts = {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as file:
            texts[path] = file.read()
    suffixes_of_unit = {}
    for path, text in texts.items():
        unit = os.path.splitext(path)[0]
        found = suffixes_of_unit.setdefault(unit, set())
        found.update(s for s in STATE_SUFFIXES if re.search(r'\+\s*"' + re.escape(s) + '"', text))
    for path in paths:
        relative = os.path.relpath(path, root)
        text = texts[path]
        suffixes = sorted(suffixes_of_unit[os.path.splitext(path)[0]])
        for match in NAMED_CALL.finditer(text):
            name = without_bitmap_extension(match.group(1))
            if IMAGE_SHAPE.match(name) and not name.endswith(("-", "_")):
                images.setdefault(name, relative)
        for match in LITERAL.finditer(text):
            literal = match.group(1)
            if KEY.match(literal):
                keys.setdefault(literal, relative)
                continue
            name = without_bitmap_extension(literal)
            if not is_artwork_name(name):
                continue
            if suffixes and not name.endswith(STATE_SUFFIXES):
                for suffix in suffixes:
                    images.setdefault(name + suffix, relative)
            else:
                images.setdefault(name, relative)
    for relative, names in NAMES_BUILT_FROM_PARTS.items():
        for name in names:
            images.setdefault(name, relative)
    resources = os.path.join(root, "resources")
    for name in sorted(os.listdir(resources)):
        if name.endswith(".plist"):
            with open(os.path.join(resources, name), encoding="utf-8", errors="replace") as file:
                text = file.read()
            for match in PLIST_STRING.finditer(text):
                if KEY.match(match.group(1)):
                    keys.setdefault(match.group(1), "resources/" + name)
            for match in PLIST_IMAGE.finditer(text):
                images.setdefault(without_bitmap_extension(match.group(1)), "resources/" + name)
    for bundle in ("Help.bundle", "iPadHelp.bundle"):
        catalogue = os.path.join(resources, bundle, "HelpContent.xml")
        if os.path.isfile(catalogue):
            with open(catalogue, encoding="utf-8", errors="replace") as file:
                for match in HELP_NAME.finditer(file.read()):
                    keys.setdefault(match.group(1).strip(), f"resources/{bundle}/HelpContent.xml")
    return images, keys


def write(path, table):
    with open(path + ".tmp", "w", encoding="utf-8") as file:
        for name in sorted(table):
            file.write(f"{name}\t{table[name]}\n")
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: resource_names.py SOURCE_DIR OUT_DIR")
    root, out = sys.argv[1], sys.argv[2]
    images, keys = scan(root)
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "image-names.txt"), images)
    write(os.path.join(out, "string-keys.txt"), keys)


if __name__ == "__main__":
    main()
