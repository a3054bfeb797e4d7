#!/usr/bin/env python3
"""Writes the application's artwork, resources/Images/*.svg.

Usage: make_artwork.py [OUT_DIR]   (default: resources/Images beside this script's checkout)

One flat design for everything: a small palette (below), glyphs drawn on a
24-unit grid with 2-unit round strokes, panels and buttons as rounded
rectangles whose middle is plain so they stretch. Sizes are in points; the
application draws each picture at the screen's scale.

Every picture is ours, made from the simple shapes in this file. Services
and companion applications get generic glyphs, never their marks.
"""

import math
import os
import sys

# The palette.
BLUE = "#1F6FD1"
BLUE_DARK = "#17549E"
BLUE_LIGHT = "#DCE9F9"
INK = "#2F3740"
GREY = "#8A939C"
GREY_LIGHT = "#D5DAE0"
SURFACE = "#F4F6F8"
WHITE = "#FFFFFF"
RED = "#D93A3A"
RED_DARK = "#A92B2B"
GREEN = "#2E9E5B"
AMBER = "#E8A317"
DISABLED = "#B8C0C8"

STROKE = 2  # on the 24-unit grid

# Marker colours of ink and toner.
INK_COLOURS = {
    "black": "#222222", "photo-black": "#222222", "cyan": "#00A0D6", "magenta": "#CC2E8A",
    "yellow": "#F2C200", "gray": "#8A939C",
}

# Glyphs: SVG drawing on a 24 x 24 grid, stroked with the colour given
# ("{c}") unless an element says otherwise.
GLYPHS = {
    "back": '<path d="M15 5 8 12l7 7"/>',
    "forward": '<path d="M9 5l7 7-7 7"/>',
    "down": '<path d="M5 9l7 7 7-7"/>',
    "up": '<path d="M5 15l7-7 7 7"/>',
    "arrow-down": '<path d="M12 4v15M6 13l6 6 6-6"/>',
    "tick": '<path d="M5 12.5l4.5 4.5L19 7.5"/>',
    "cross": '<path d="M6 6l12 12M18 6 6 18"/>',
    "plus": '<path d="M12 5v14M5 12h14"/>',
    "minus": '<path d="M5 12h14"/>',
    "more": '<circle cx="6" cy="12" r="1.2" fill="{c}"/><circle cx="12" cy="12" r="1.2" fill="{c}"/>'
            '<circle cx="18" cy="12" r="1.2" fill="{c}"/>',
    "menu": '<path d="M4 7h16M4 12h16M4 17h16"/>',
    "printer": '<path d="M7 9V4h10v5"/><rect x="3" y="9" width="18" height="8" rx="2"/>'
               '<path d="M7 14h10v6H7z"/><circle cx="17.5" cy="12" r="0.6" fill="{c}"/>',
    "scanner": '<rect x="3" y="11" width="18" height="8" rx="2"/><path d="M4 11l14-6M7 15h6"/>',
    "gear": '<circle cx="12" cy="12" r="3"/>'
            '<path d="M12 3v3M12 18v3M3 12h3M18 12h3M5.6 5.6l2.1 2.1M16.3 16.3l2.1 2.1'
            'M5.6 18.4l2.1-2.1M16.3 7.7l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/>',
    "help": '<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 1-1 1.7v.5"/>'
            '<circle cx="12" cy="17" r="0.6" fill="{c}"/>',
    "info": '<circle cx="12" cy="12" r="9"/><path d="M12 11v6"/><circle cx="12" cy="7.5" r="0.6" fill="{c}"/>',
    "bell": '<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z"/><path d="M10 20a2 2 0 0 0 4 0"/>',
    "share": '<path d="M12 3v12M8 7l4-4 4 4"/><path d="M8 11H5v10h14V11h-3"/>',
    "trash": '<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14M10 10v6M14 10v6"/>',
    "edit": '<path d="M4 20l1-5L16 4l4 4L9 19z"/><path d="M13.5 6.5l4 4"/>',
    "crop": '<path d="M7 3v14h14M3 7h14v14"/>',
    "rotate-left": '<path d="M4 9a8 8 0 1 1 1.5 8"/><path d="M4 4v5h5"/>',
    "rotate-right": '<path d="M20 9a8 8 0 1 0-1.5 8"/><path d="M20 4v5h-5"/>',
    "restore": '<path d="M5 12a7 7 0 1 0 2-5"/><path d="M7 3v4h4"/><path d="M12 9v3l2 2"/>',
    "rearrange": '<rect x="4" y="4" width="7" height="7" rx="1"/><rect x="13" y="4" width="7" height="7" rx="1"/>'
                 '<rect x="4" y="13" width="7" height="7" rx="1"/><rect x="13" y="13" width="7" height="7" rx="1"/>',
    "add-page": '<path d="M6 3h8l4 4v14H6z"/><path d="M12 10v7M8.5 13.5h7"/>',
    "document": '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>',
    "photo": '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 17l5-5 4 4 3-3 6 6"/>'
             '<circle cx="16" cy="9" r="1.5"/>',
    "album": '<rect x="6" y="3" width="15" height="13" rx="2"/><path d="M3 7v12a2 2 0 0 0 2 2h12"/>'
             '<path d="M6 13l4-4 3 3 2-2 6 6"/>',
    "folder": '<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/>',
    "mail": '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>',
    "message": '<path d="M4 5h16v11H9l-5 4z"/>',
    "feedback": '<path d="M4 5h16v11H9l-5 4z"/><path d="M8 9h8M8 12h5"/>',
    "cloud": '<path d="M7 18a4 4 0 0 1-.5-8 6 6 0 0 1 11.5 1.5A3.5 3.5 0 0 1 17.5 18z"/>',
    "cloud-up": '<path d="M7 18a4 4 0 0 1-.5-8 6 6 0 0 1 11.5 1.5A3.5 3.5 0 0 1 17.5 18z"/>'
                '<path d="M12 16v-5M9.5 13.5 12 11l2.5 2.5"/>',
    "box": '<path d="M12 3l8 4v10l-8 4-8-4V7z"/><path d="M4 7l8 4 8-4M12 11v10"/>',
    "search": '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5 20 20"/>',
    "select": '<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/>',
    "flag": '<path d="M5 21V4M5 4h11l-2 4 2 4H5"/>',
    "sliders": '<path d="M4 7h16M4 17h16"/><circle cx="9" cy="7" r="2" fill="{bg}"/>'
               '<circle cx="15" cy="17" r="2" fill="{bg}"/>',
    "hub": '<path d="M4 5h6a2 2 0 0 1 2 2v13a2 2 0 0 0-2-2H4zM20 5h-6a2 2 0 0 0-2 2v13a2 2 0 0 1 2-2h6z"/>',
    "warning": '<path d="M12 3 2.5 20h19z"/><path d="M12 9.5v5"/><circle cx="12" cy="17.2" r="0.6" fill="{c}"/>',
    "error": '<circle cx="12" cy="12" r="9"/><path d="M12 7v6"/><circle cx="12" cy="16.5" r="0.6" fill="{c}"/>',
    "wifi": '<path d="M3 9.5a13 13 0 0 1 18 0M6 13a8.5 8.5 0 0 1 12 0M9 16.5a4 4 0 0 1 6 0"/>'
            '<circle cx="12" cy="19.5" r="0.8" fill="{c}"/>',
    "wifi-1": '<path d="M9 16.5a4 4 0 0 1 6 0"/><circle cx="12" cy="19.5" r="0.8" fill="{c}"/>'
              '<path d="M3 9.5a13 13 0 0 1 18 0M6 13a8.5 8.5 0 0 1 12 0" stroke="{faint}"/>',
    "wifi-2": '<path d="M6 13a8.5 8.5 0 0 1 12 0M9 16.5a4 4 0 0 1 6 0"/><circle cx="12" cy="19.5" r="0.8" fill="{c}"/>'
              '<path d="M3 9.5a13 13 0 0 1 18 0" stroke="{faint}"/>',
    "direct": '<rect x="2" y="6" width="7" height="12" rx="1.5"/><rect x="15" y="8" width="7" height="8" rx="1.5"/>'
              '<path d="M10.5 10h3M12.5 8.5l1.5 1.5-1.5 1.5M13.5 14h-3M11.5 12.5 10 14l1.5 1.5"/>',
    "ethernet": '<path d="M7 3h10v8l-2 2v3h-6v-3l-2-2z"/><path d="M10 6v2M14 6v2M12 16v5"/>',
    "router": '<rect x="3" y="13" width="18" height="6" rx="2"/><path d="M7 13V8M17 13V8"/>'
              '<circle cx="7.5" cy="16" r="0.6" fill="{c}"/>',
    "phone": '<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18.5h2"/>',
    "tablet": '<rect x="4" y="2.5" width="16" height="19" rx="2"/><path d="M11 18.5h2"/>',
    "camera": '<path d="M3 8a1 1 0 0 1 1-1h3l2-2h6l2 2h3a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/>'
              '<circle cx="12" cy="13" r="3.5"/>',
    "report": '<path d="M6 3h12v18H6z"/><path d="M9 17v-3M12 17V9M15 17v-5"/>',
    "account-add": '<circle cx="10" cy="8" r="3.5"/><path d="M3.5 20a6.5 6.5 0 0 1 13 0M19 8v6M16 11h6"/>',
    "rename": '<path d="M4 17h9M4 13h6"/><path d="M14 20l.7-3.5L20 11l2.8 2.8-5.3 5.3z"/>',
    "shield": '<path d="M12 3l7 3v5c0 5-3 8.5-7 10-4-1.5-7-5-7-10V6z"/><path d="M9 12l2 2 4-4"/>',
    "lightbulb": '<path d="M9 17h6M10 20h4M8.5 14a6 6 0 1 1 7 0c-.8.6-1 1.3-1 2H9.5c0-.7-.2-1.4-1-2z"/>',
    "page-portrait": '<rect x="6" y="3" width="12" height="18" rx="1"/>',
    "page-landscape": '<rect x="3" y="6" width="18" height="12" rx="1"/>',
    "apps": '<rect x="4" y="4" width="6" height="6" rx="1.5"/><rect x="14" y="4" width="6" height="6" rx="1.5"/>'
            '<rect x="4" y="14" width="6" height="6" rx="1.5"/><rect x="14" y="14" width="6" height="6" rx="1.5"/>',
    "link": '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>',
    # A service's initial, for its logo.
    "letter-b": '<path d="M8 5v14M8 5h4.5a3.5 3.5 0 0 1 0 7H8M8 12h5a3.5 3.5 0 0 1 0 7H8"/>',
    "letter-d": '<path d="M7 5v14h3.5a7 7 0 0 0 0-14z"/>',
    "letter-e": '<path d="M16.5 5H8v14h8.5M8 12h7"/>',
    "letter-f": '<path d="M9 19V5h7M9 12h5.5"/>',
    "letter-g": '<path d="M17.4 7.5A7 7 0 1 0 19 12h-6"/>',
    "signal": '<path d="M5 20v-3M10 20v-7M15 20V9M20 20V5"/>',
    "paperclip": '<path d="M8 12.5l6.5-6.5a3 3 0 0 1 4.2 4.2l-8 8a5 5 0 0 1-7-7L11 4"/>',
    "stop": '<path d="M8.3 3h7.4L21 8.3v7.4L15.7 21H8.3L3 15.7V8.3z"/><path d="M9 9l6 6M15 9l-6 6"/>',
}


def svg(width, height, body, view_box=None):
    box = view_box or f"0 0 {fmt(width)} {fmt(height)}"
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(width)}" height="{fmt(height)}" viewBox="{box}">'
            f'{body}</svg>\n')


def fmt(value):
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return text if text else "0"


def glyph(name, colour, size=24, background=None, faint=GREY_LIGHT, inset=0):
    """A glyph at `size` points, on an optional rounded square `background`."""
    body = ""
    if background:
        body += f'<rect x="0" y="0" width="24" height="24" rx="5" fill="{background}"/>'
    drawing = GLYPHS[name].replace("{c}", colour).replace("{bg}", background or WHITE).replace("{faint}", faint)
    scale = (24 - 2 * inset) / 24
    transform = f' transform="translate({fmt(inset)} {fmt(inset)}) scale({fmt(scale)})"' if inset else ""
    body += (f'<g fill="none" stroke="{colour}" stroke-width="{STROKE}" stroke-linecap="round" '
             f'stroke-linejoin="round"{transform}>{drawing}</g>')
    return svg(size, size, body, "0 0 24 24")


def panel(width, height, fill, border=None, radius=8, top=True, bottom=True, line=None):
    """A flat panel whose middle is plain, so it stretches; square corners
    where `top` or `bottom` is false; `line` is a 1-point rule along
    "top" or "bottom"."""
    r = radius
    w, h = width, height
    tl = r if top else 0
    bl = r if bottom else 0
    path = (f"M{fmt(tl)} 0.5H{fmt(w - tl)}" + (f"A{r - .5} {r - .5} 0 0 1 {fmt(w - .5)} {fmt(tl)}" if tl else f"H{fmt(w - .5)}")
            + f"V{fmt(h - bl)}" + (f"A{r - .5} {r - .5} 0 0 1 {fmt(w - bl)} {fmt(h - .5)}" if bl else f"V{fmt(h - .5)}")
            + f"H{fmt(bl)}" + (f"A{r - .5} {r - .5} 0 0 1 0.5 {fmt(h - bl)}" if bl else "H0.5")
            + f"V{fmt(tl)}" + (f"A{r - .5} {r - .5} 0 0 1 {fmt(tl)} 0.5" if tl else "V0.5") + "Z")
    stroke = f' stroke="{border}" stroke-width="1"' if border else ""
    body = f'<path d="{path}" fill="{fill}"{stroke}/>'
    if line == "bottom":
        body += f'<rect x="0" y="{fmt(h - 1)}" width="{fmt(w)}" height="1" fill="{GREY_LIGHT}"/>'
    elif line == "top":
        body += f'<rect x="0" y="0" width="{fmt(w)}" height="1" fill="{GREY_LIGHT}"/>'
    return svg(w, h, body)


def bar(width, height, fill, line=None):
    body = f'<rect width="{fmt(width)}" height="{fmt(height)}" fill="{fill}"/>'
    if line == "bottom":
        body += f'<rect x="0" y="{fmt(height - 1)}" width="{fmt(width)}" height="1" fill="{GREY_LIGHT}"/>'
    elif line == "top":
        body += f'<rect x="0" y="0" width="{fmt(width)}" height="1" fill="{GREY_LIGHT}"/>'
    return svg(width, height, body)


def dot(size, fill, ring=None):
    r = size / 2
    stroke = f' stroke="{ring}" stroke-width="1"' if ring else ""
    return svg(size, size, f'<circle cx="{fmt(r)}" cy="{fmt(r)}" r="{fmt(r - (0.5 if ring else 0))}" fill="{fill}"{stroke}/>')


def arrow_tip(width, height, direction, fill=WHITE, border=GREY_LIGHT):
    w, h = width, height
    points = {
        "up": f"0,{fmt(h)} {fmt(w / 2)},0.5 {fmt(w)},{fmt(h)}",
        "down": f"0,0 {fmt(w / 2)},{fmt(h - .5)} {fmt(w)},0",
        "left": f"{fmt(w)},0 0.5,{fmt(h / 2)} {fmt(w)},{fmt(h)}",
        "right": f"0,0 {fmt(w - .5)},{fmt(h / 2)} 0,{fmt(h)}",
    }[direction]
    return svg(w, h, f'<polygon points="{points}" fill="{fill}" stroke="{border}" stroke-width="1" stroke-linejoin="round"/>')


def check_box(selected, size=24):
    if selected:
        body = (f'<rect x="2" y="2" width="20" height="20" rx="4" fill="{BLUE}"/>'
                f'<path d="M6.5 12.5l3.5 3.5 7.5-8" fill="none" stroke="{WHITE}" stroke-width="{STROKE}" '
                f'stroke-linecap="round" stroke-linejoin="round"/>')
    else:
        body = f'<rect x="3" y="3" width="18" height="18" rx="3.5" fill="{WHITE}" stroke="{GREY}" stroke-width="{STROKE}"/>'
    return svg(size, size, body, "0 0 24 24")


def radio(selected, size=24):
    body = f'<circle cx="12" cy="12" r="9" fill="{WHITE}" stroke="{BLUE if selected else GREY}" stroke-width="{STROKE}"/>'
    if selected:
        body += f'<circle cx="12" cy="12" r="5" fill="{BLUE}"/>'
    return svg(size, size, body, "0 0 24 24")


def spinner(size):
    body = (f'<circle cx="12" cy="12" r="9" fill="none" stroke="{GREY_LIGHT}" stroke-width="{STROKE}"/>'
            f'<path d="M12 3a9 9 0 0 1 9 9" fill="none" stroke="{BLUE}" stroke-width="{STROKE}" stroke-linecap="round"/>')
    return svg(size, size, body, "0 0 24 24")


def status_light(size, colour, mark=None):
    body = f'<circle cx="12" cy="12" r="11" fill="{colour}"/>'
    if mark:
        body += (f'<g fill="none" stroke="{WHITE}" stroke-width="{STROKE + 0.5}" stroke-linecap="round" '
                 f'stroke-linejoin="round">{GLYPHS[mark].replace("{c}", WHITE)}</g>')
    return svg(size, size, body, "0 0 24 24")


def file_icon(colour, mark=None):
    body = (f'<path d="M8 3h16l8 8v26a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z" fill="{WHITE}" '
            f'stroke="{GREY}" stroke-width="{STROKE}" stroke-linejoin="round"/>'
            f'<path d="M24 3v8h8" fill="none" stroke="{GREY}" stroke-width="{STROKE}" stroke-linejoin="round"/>'
            f'<rect x="10" y="26" width="18" height="7" rx="1.5" fill="{colour}"/>')
    if mark == "lines":
        body += f'<path d="M11 15h14M11 20h10" stroke="{GREY_LIGHT}" stroke-width="{STROKE}" stroke-linecap="round"/>'
    elif mark == "picture":
        body += f'<path d="M11 22l5-6 4 4 2-2 4 4z" fill="{GREY_LIGHT}"/><circle cx="23" cy="14" r="2" fill="{GREY_LIGHT}"/>'
    elif mark == "question":
        body += (f'<path d="M16 15a3 3 0 1 1 4 2.8c-.6.3-1 .8-1 1.5" fill="none" stroke="{GREY}" '
                 f'stroke-width="{STROKE}" stroke-linecap="round"/>')
    return svg(38, 42, body, "0 0 38 42")


def ink_drop(colour, ring=False, tricolour=False):
    drop = "M12 2.5C12 2.5 5 10.5 5 15a7 7 0 0 0 14 0c0-4.5-7-12.5-7-12.5z"
    if tricolour:
        body = (f'<defs><clipPath id="drop"><path d="{drop}"/></clipPath></defs>'
                f'<g clip-path="url(#drop)"><rect x="0" y="0" width="9.67" height="24" fill="{INK_COLOURS["cyan"]}"/>'
                f'<rect x="9.67" y="0" width="4.67" height="24" fill="{INK_COLOURS["magenta"]}"/>'
                f'<rect x="14.33" y="0" width="10" height="24" fill="{INK_COLOURS["yellow"]}"/></g>')
    else:
        body = f'<path d="{drop}" fill="{colour}"/>'
    if ring:
        body += f'<circle cx="12" cy="15" r="3" fill="none" stroke="{WHITE}" stroke-width="1.5"/>'
    return svg(20, 20, body, "0 0 24 24")


def ink_bar(colour, gradient=False, tricolour=False):
    w, h = 12, 48
    if tricolour:
        body = (f'<rect width="12" height="16" y="0" fill="{INK_COLOURS["cyan"]}"/>'
                f'<rect width="12" height="16" y="16" fill="{INK_COLOURS["magenta"]}"/>'
                f'<rect width="12" height="16" y="32" fill="{INK_COLOURS["yellow"]}"/>')
        if gradient:
            body += ('<defs><linearGradient id="sheen" x1="0" x2="1"><stop offset="0" stop-color="#fff" stop-opacity="0.35"/>'
                     '<stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient></defs>'
                     '<rect width="12" height="48" fill="url(#sheen)"/>')
    elif gradient:
        shade = "shade-" + colour.lstrip("#")
        body = (f'<defs><linearGradient id="{shade}" x1="0" x2="1"><stop offset="0" stop-color="{colour}" stop-opacity="0.75"/>'
                f'<stop offset="1" stop-color="{colour}"/></linearGradient></defs><rect width="12" height="48" fill="url(#{shade})"/>')
    else:
        body = f'<rect width="12" height="48" fill="{colour}"/>'
    return svg(w, h, body)


def illustration(width, height, glyphs, tint=BLUE, backdrop=SURFACE, mark=None):
    """A scene: glyphs side by side on a soft rounded backdrop; `mark` adds
    a warning or error badge at the top right."""
    body = f'<rect x="0" y="0" width="{fmt(width)}" height="{fmt(height)}" rx="12" fill="{backdrop}"/>'
    count = len(glyphs)
    size = min(height * 0.6, (width * 0.8) / count)
    gap = (width - size * count) / (count + 1)
    for i, (name, colour) in enumerate(glyphs):
        x = gap + i * (size + gap)
        y = (height - size) / 2
        drawing = GLYPHS[name].replace("{c}", colour or tint).replace("{bg}", backdrop).replace("{faint}", GREY_LIGHT)
        body += (f'<g transform="translate({fmt(x)} {fmt(y)}) scale({fmt(size / 24)})" fill="none" '
                 f'stroke="{colour or tint}" stroke-width="{STROKE}" stroke-linecap="round" stroke-linejoin="round">'
                 f'{drawing}</g>')
    if mark:
        colour = RED if mark == "error" else AMBER
        r = height * 0.14
        cx, cy = width - r - 8, r + 8
        body += (f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="{colour}"/>'
                 f'<path d="M{fmt(cx)} {fmt(cy - r * 0.5)}v{fmt(r * 0.55)}" stroke="{WHITE}" stroke-width="{fmt(r * 0.25)}" '
                 f'stroke-linecap="round"/><circle cx="{fmt(cx)}" cy="{fmt(cy + r * 0.45)}" r="{fmt(r * 0.13)}" fill="{WHITE}"/>')
    return svg(width, height, body)


def page_picture(width, height, error=False):
    body = (f'<rect x="1" y="1" width="{fmt(width - 2)}" height="{fmt(height - 2)}" rx="4" fill="{WHITE}" '
            f'stroke="{GREY_LIGHT}" stroke-width="{STROKE}"/>')
    for i in range(5):
        y = height * 0.2 + i * height * 0.1
        w = width * (0.6 if i % 2 else 0.7)
        body += f'<rect x="{fmt(width * 0.15)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(height * 0.03)}" rx="1" fill="{GREY_LIGHT}"/>'
    if error:
        r = width * 0.16
        cx, cy = width / 2, height * 0.78
        body += (f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" fill="{RED}"/>'
                 f'<path d="M{fmt(cx - r * .4)} {fmt(cy - r * .4)}l{fmt(r * .8)} {fmt(r * .8)}M{fmt(cx + r * .4)} '
                 f'{fmt(cy - r * .4)}l{fmt(-r * .8)} {fmt(r * .8)}" stroke="{WHITE}" stroke-width="{STROKE}" stroke-linecap="round"/>')
    return svg(width, height, body)


def shadow_frame(size, depth):
    body = ""
    for i in range(depth):
        opacity = 0.05 + 0.03 * i
        body += (f'<rect x="{i + .5}" y="{i + .5}" width="{fmt(size - 2 * i - 1)}" height="{fmt(size - 2 * i - 1)}" '
                 f'rx="{depth - i}" fill="none" stroke="#000" stroke-opacity="{fmt(opacity)}"/>')
    body += f'<rect x="{depth}" y="{depth}" width="{fmt(size - 2 * depth)}" height="{fmt(size - 2 * depth)}" fill="{WHITE}"/>'
    return svg(size, size, body)


def selection_frame(size, inset):
    body = (f'<rect x="{inset}" y="{inset}" width="{fmt(size - 2 * inset)}" height="{fmt(size - 2 * inset)}" fill="none" '
            f'stroke="{BLUE}" stroke-width="{STROKE}"/>')
    for x in (inset, size - inset):
        for y in (inset, size - inset):
            body += f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="5" fill="{WHITE}" stroke="{BLUE}" stroke-width="{STROKE}"/>'
    return svg(size, size, body)


def knob(size):
    r = size / 2
    return svg(size, size, f'<circle cx="{fmt(r)}" cy="{fmt(r)}" r="{fmt(r - 1.5)}" fill="{WHITE}" stroke="{BLUE}" stroke-width="{STROKE}"/>')


def switch_track(on):
    fill = BLUE if on else GREY_LIGHT
    return svg(52, 32, f'<rect x="0" y="0" width="52" height="32" rx="16" fill="{fill}"/>')


def switch_knob():
    return svg(28, 28, f'<circle cx="14" cy="14" r="13" fill="{WHITE}" stroke="{GREY_LIGHT}" stroke-width="1"/>')


def colour_footer(colour, width=48, height=6):
    return svg(width, height, f'<path d="M0 0h{width}v{height - 6}a6 6 0 0 1-6 6H6a6 6 0 0 1-6-6z" fill="{colour}"/>')


def page_control_dot(colour):
    return dot(8, colour)


def badge(colour):
    return dot(20, colour, WHITE)


def state_colours(state):
    return {"normal": BLUE, "pressed": BLUE_DARK, "disabled": DISABLED}[state]


def stated_icons(stem, glyph_name, size=30, states=("normal", "pressed", "disabled")):
    return {f"{stem}-{state}": glyph(glyph_name, state_colours(state), size) for state in states}


def button(fill, border=None, width=88, height=44, radius=8):
    return panel(width, height, fill, border, radius)


def artwork():
    a = {}
    # Buttons and button backgrounds.
    for name, fill, border in (
        ("Btn_L_Action_Nrml", BLUE, None), ("Btn_L_Action_Prsd", BLUE_DARK, None),
        ("Btn_L_Caution_Nrml", RED, None), ("Btn_L_Caution_Prsd", RED_DARK, None),
        # The action sheets' Cancel: a dark button under a white title.
        ("Btn_L_Standart_Nrml", INK, None), ("Btn_L_Standart_Prsd", GREY, None),
        ("Btn_S_Action_Nrml", BLUE, None), ("Btn_S_Action_Prsd", BLUE_DARK, None), ("Btn_S_Action_Dsbld", DISABLED, None),
        # The themed bar buttons' standard pictures carry white titles.
        ("Btn_S_Standart_Nrml", INK, None), ("Btn_S_Standart_Prsd", GREY, None),
        ("button-blue-normal", BLUE, None), ("button-blue-pressed", BLUE_DARK, None), ("button-blue-disabled", DISABLED, None),
        ("button-red-normal", RED, None), ("button-red-pressed", RED_DARK, None), ("button-red-disabled", DISABLED, None),
        ("button-outline-grey-small-normal", WHITE, GREY), ("button-outline-grey-small-pressed", BLUE_LIGHT, GREY),
        ("notification-button", BLUE, None),
        ("Ctrl_S_Stepper_Nrml", WHITE, GREY_LIGHT), ("Ctrl_S_Stepper_Prsd", BLUE_LIGHT, GREY_LIGHT),
        ("Ctrl_S_Stepper_Center_Nrml", WHITE, GREY_LIGHT), ("Ctrl_S_Stepper_Center_Prsd", BLUE_LIGHT, GREY_LIGHT),
    ):
        a[name] = button(fill, border)
    for name, fill in (("Ctrl_Tab_Left_Nrml", WHITE), ("Ctrl_Tab_Left_Prsd", BLUE)):
        a[name] = panel(44, 32, fill, BLUE, 6)
    for name, fill in (("Ctrl_Tab_Right_Nrml", WHITE), ("Ctrl_Tab_Right_Prsd", BLUE)):
        a[name] = panel(44, 32, fill, BLUE, 6)
    a["Ctrl_Tab_Center"] = svg(1, 32, f'<rect width="1" height="32" fill="{BLUE}"/>')
    a["AlertArea"] = panel(200, 140, WHITE, GREY_LIGHT, 12)
    a["AlertArea_Prsd2"] = panel(200, 140, BLUE_LIGHT, GREY_LIGHT, 12)
    for state, fill in (("normal", WHITE), ("pressed", BLUE_LIGHT), ("disabled", SURFACE)):
        a[f"home-button-{state}"] = panel(48, 48, fill, GREY_LIGHT, 8)
    for name, colour in (("deep-blue", BLUE_DARK), ("blue", BLUE), ("grey", GREY), ("pink", "#CC2E8A"),
                         ("green", GREEN), ("purple", "#6B4FBB")):
        a[f"home-button-color-bar-{name}"] = colour_footer(colour)

    # Table cells, bars and panels.
    for tone, fill in (("Grey", SURFACE), ("White", WHITE)):
        for place, top, bottom in (("Top", True, False), ("Center", False, False), ("Bottom", False, True)):
            a[f"TableView_{tone}_{place}"] = panel(48, 48, fill, GREY_LIGHT, 8, top, bottom)
            a[f"TableView_{tone}_{place}_Prsd"] = panel(48, 48, BLUE_LIGHT, GREY_LIGHT, 8, top, bottom)
        a[f"TableView_Cell_{tone}"] = bar(16, 48, fill, "bottom")
        a[f"TableView_Cell_{tone}_Prsd"] = bar(16, 48, BLUE_LIGHT, "bottom")
    a["TableView_Cell_Grey_Prsd2"] = bar(16, 48, BLUE_LIGHT, "bottom")
    a["TableView_Printers_Grey_Top"] = panel(48, 48, SURFACE, GREY_LIGHT, 8, True, False)
    a["TableView_Printers_Grey_Center"] = bar(48, 48, SURFACE, "bottom")
    a["TableView_Separator"] = bar(16, 1, GREY_LIGHT)
    a["TableView_White_Plain_Bottom"] = bar(16, 48, WHITE, "bottom")
    a["TableView_White_Plain_Bottom_Prsd_iOS7"] = bar(16, 48, BLUE_LIGHT, "bottom")
    a["TableView_White_Plain_Without_Sep"] = bar(16, 48, WHITE)
    a["TableView_White_Plain_Selected_Without_Sep_iOS7"] = bar(16, 48, BLUE_LIGHT)
    a["iPhonzAdadeerSettingsCellBackground"] = bar(16, 48, WHITE, "bottom")
    a["tableViewCell_Rounded-Single"] = panel(48, 48, WHITE, GREY_LIGHT, 8)
    a["tableViewCell_Rounded-Top"] = panel(48, 48, WHITE, GREY_LIGHT, 8, True, False)
    a["tableViewCell_Rounded-Center"] = panel(48, 48, WHITE, GREY_LIGHT, 8, False, False)
    a["tableViewCell_Rounded-Bottom"] = panel(48, 48, WHITE, GREY_LIGHT, 8, False, True)
    a["Dropdown_PaperSize"] = panel(40, 36, WHITE, GREY, 6)
    a["Dropdown_TableView_Top"] = panel(40, 36, WHITE, GREY_LIGHT, 6, True, False)
    a["Dropdown_TableView_Middle"] = panel(40, 36, WHITE, GREY_LIGHT, 6, False, False)
    a["Dropdown_TableView_Bottom"] = panel(40, 36, WHITE, GREY_LIGHT, 6, False, True)
    for name in ("NavBar-Basic", "Nav-Modal", "Nav_bar_popover"):
        a[name] = bar(16, 44, SURFACE, "bottom")
    # Stretched with cap insets of 15 points at each side: wide enough for them.
    a["Nav-Bar-connection"] = bar(48, 44, SURFACE, "bottom")
    for name in ("toolbar_bottom_white", "ToolBar_bottom_Resizable", "agreements-bottom-background"):
        a[name] = bar(16, 44, WHITE, "top")
    a["Settings_PatternBackground"] = bar(16, 16, SURFACE)
    a["Popover_Background_resizable"] = panel(40, 40, WHITE, GREY_LIGHT, 10)
    a["ActionSheet_bottom_Resizeble"] = bar(16, 44, SURFACE, "top")
    a["Popover_Hint_Background"] = panel(24, 24, INK, None, 6)
    a["PopoverArea_Top"] = panel(40, 24, WHITE, GREY_LIGHT, 10, True, False)
    a["PopoverArea_Center"] = bar(40, 16, WHITE)
    a["ModalArea_Top"] = panel(40, 24, WHITE, GREY_LIGHT, 12, True, False)
    a["ModalArea_Center_524"] = bar(40, 16, WHITE)
    a["ModalArea_Bottom"] = panel(40, 24, WHITE, GREY_LIGHT, 12, False, True)
    a["Modal_Bottom"] = panel(40, 40, WHITE, GREY_LIGHT, 12, False, True)
    a["notification-area"] = panel(48, 48, WHITE, GREY_LIGHT, 8)
    a["Popover_arrow_up"] = arrow_tip(24, 12, "up")
    a["Popover_arrow_bottom"] = arrow_tip(24, 12, "down")
    a["Popover_arrow_Left"] = arrow_tip(12, 24, "left")
    a["Popover_arrow_right"] = arrow_tip(12, 24, "right")
    a["Popover_Hint_Arrow_Up"] = arrow_tip(16, 8, "up", INK, INK)
    a["Popover_Hint_Arrow_Bottom"] = arrow_tip(16, 8, "down", INK, INK)
    a["Ctrl_Progress_Blue"] = panel(24, 12, BLUE, None, 6)
    a["Ctrl_Progress_GrayBackground"] = panel(24, 12, GREY_LIGHT, None, 6)
    a["Image_shadow"] = shadow_frame(32, 6)
    a["Frame"] = selection_frame(40, 6)

    # Controls.
    a["Checkbox_On"] = check_box(True)
    a["Checkbox_Off"] = check_box(False)
    a["Ctrl_Checkbox_Selected"] = check_box(True)
    a["Ctrl_Checkbox_Empty"] = check_box(False)
    a["Ctrl_Selection_Selected"] = radio(True)
    a["Ctrl_Selection_Empty"] = radio(False)
    a["Ctrl_Check_Nrml"] = glyph("tick", BLUE)
    a["Ctrl_Check_Prsd"] = glyph("tick", WHITE)
    a["TableWhite_Check"] = glyph("tick", BLUE)
    a["SmallCheckmark"] = glyph("tick", BLUE, 16)
    a["icon-checkmark"] = status_light(24, BLUE, "tick")
    a["icon-tick-blue"] = glyph("tick", BLUE)
    a["icon-tick-white"] = glyph("tick", WHITE)
    a["Saving_Checkmark_Big"] = status_light(44, GREEN, "tick")
    a["wendraCheckmark"] = status_light(20, GREEN, "tick")
    a["Ctrl_Spin_L"] = spinner(48)
    a["Ctrl_Spin_M"] = spinner(32)
    a["Ctrl_Spin_S"] = spinner(20)
    a["Ctrl_OnlyNavBarArrow_Back"] = glyph("back", BLUE)
    a["Ctrl_OnlyNavBarArrow_Forward"] = glyph("forward", BLUE)
    a["Ctrl_Arrow_Down"] = glyph("down", GREY, 16)
    a["Ctrl_Arrow_Up"] = glyph("up", GREY, 16)
    a["Ctrl_Box_Open"] = glyph("down", GREY, 20)
    a["Ctrl_Box_Close"] = glyph("up", GREY, 20)
    a["Dropdown_Arrow"] = arrow_tip(16, 8, "up")
    a["icon-drop-down"] = glyph("down", BLUE, 16)
    a["Down"] = glyph("arrow-down", GREY)
    a["Ctrl_OpenSide"] = glyph("menu", BLUE)
    a["Ctrl_S_Plus"] = glyph("plus", BLUE)
    a["Ctrl_S_Minus"] = glyph("minus", BLUE)
    a["Ctrl_S_Minus_inactive"] = glyph("minus", DISABLED)
    a["Ctrl_Adjust_Circle_L"] = knob(24)
    a["Ctrl_Adjust_Circle_S"] = knob(16)
    a["PageControl_BlueDot"] = page_control_dot(BLUE)
    a["PageControl_GrayDot"] = page_control_dot(GREY_LIGHT)
    a["switcher-bg-on"] = switch_track(True)
    a["switcher-bg-off"] = switch_track(False)
    a["switcher-button"] = switch_knob()
    # On the segmented control: grey on a white segment, white on the chosen blue one.
    for state, colour in (("Nrml", GREY), ("Prsd", WHITE)):
        a[f"Icon_Orientation_P_{state}"] = glyph("page-portrait", colour, 32)
        a[f"Icon_Orientation_L_{state}"] = glyph("page-landscape", colour, 32)

    # Status lights and messages.
    for name, colour in (("Green", GREEN), ("Red", RED), ("Yellow", AMBER), ("Gray", GREY), ("Blue", BLUE)):
        a[f"Status_{name}"] = dot(12, colour)
    a["icon-status-home-green"] = status_light(20, GREEN, "tick")
    a["icon-status-home-yellow"] = status_light(20, AMBER, "minus")
    a["icon-status-home-red"] = status_light(20, RED, "cross")
    a["Icon_Error"] = glyph("error", RED)
    a["Icon_Warning"] = glyph("warning", AMBER)
    a["Icon_Info"] = glyph("info", BLUE)
    a["Icon_Coachmarks"] = glyph("lightbulb", BLUE)
    a["Icon_zoom"] = glyph("search", GREY, 16)
    a["icon-notification-bell"] = glyph("bell", BLUE)
    a["icon-notification-number-badge"] = badge(RED)
    a["icon-notification-number-badge-orange"] = badge(AMBER)

    # Icons with pressed and disabled states.
    for stem, name in (
        ("icon-settings", "gear"), ("icon-app-settings", "sliders"), ("icon-help", "help"), ("icon-info", "info"),
        ("icon-feedback", "feedback"), ("icon-tour", "flag"), ("icon-vq-resources-hub", "hub"),
        ("icon-scan", "scanner"), ("icon-print", "printer"), ("icon-print-share", "share"), ("icon-share", "share"),
        ("icon-document", "document"), ("icon-album", "album"), ("icon-edit", "edit"), ("icon-more", "more"),
        ("icon-select", "select"), ("icon-add-page", "add-page"),
        ("icon-restore", "restore"), ("icon-rotate-left", "rotate-left"), ("icon-rotate-right", "rotate-right"),
        ("icon-delete", "trash"), ("icon-rename", "rename"), ("icon-email", "mail"), ("icon-mail", "mail"),
        ("icon-message", "message"), ("icon-box", "box"), ("icon-dropbox", "cloud"), ("icon-evernote", "document"),
        ("icon-facebook", "share"), ("icon-google-drive", "cloud-up"), ("icon-add-account", "account-add"),
        ("icon-doc-capture", "camera"), ("icon-printer-settings", "gear"), ("icon-share-printer", "share"),
        ("icon-suppliers-info", "info"), ("icon-task-capture", "camera"), ("Tindle-icon", "cloud"),
    ):
        a.update(stated_icons(stem, name))
    for name, glyph_name in (("icon-crop", "crop"), ("icon-rearrange", "rearrange"), ("icon-trash", "trash"),
                             ("icon-rotate-left", "rotate-left"), ("icon-rotate-right", "rotate-right")):
        a[name] = glyph(glyph_name, BLUE, 30)
    a.update(stated_icons("icon-list-arrow", "forward", 20))
    a["icon-wdp-list"] = glyph("direct", BLUE)
    a["icon-wdp-list-pressed"] = glyph("direct", BLUE_DARK)
    a["icon-wdp-large"] = glyph("direct", BLUE, 64)
    a["icon-wireless-list"] = glyph("wifi", BLUE)
    a["icon-wireless-list-pressed"] = glyph("wifi", BLUE_DARK)
    a["icon-wireless-large"] = glyph("wifi", BLUE, 64)
    # Each service its initial on a colour of its own, so the rows of a
    # list of services tell apart at a glance (the Evernote editions by
    # colour too).
    for name, letter, colour in (("box", "b", INK), ("dropbox", "d", AMBER), ("evernote", "e", GREEN),
                                 ("evernote-china", "e", BLUE_DARK), ("facebook", "f", BLUE), ("google-drive", "g", RED)):
        a[f"icon-service-{name}"] = glyph(f"letter-{letter}", WHITE, 32, colour, inset=4)
    a["icon-popup-wendra"] = glyph("apps", WHITE, 32, BLUE, inset=4)
    a["icon-list-cloud"] = glyph("cloud", WHITE, 32, BLUE, inset=4)
    a["icon-list-merrow"] = glyph("link", WHITE, 32, GREEN, inset=4)
    a["icon-list-vq-pastelle"] = glyph("photo", WHITE, 32, AMBER, inset=4)
    a["icon-list-wendra"] = glyph("apps", WHITE, 32, BLUE_DARK, inset=4)
    for state, colour in (("Nrml", BLUE), ("Prsd", BLUE_DARK)):
        a[f"Icon_Wendra_Active_{state}"] = glyph("apps", colour)
        a[f"Icon_Wendra_nonActive_{state}"] = glyph("apps", DISABLED if state == "Nrml" else GREY)

    # Application marks and the settings pictures of the privacy screens.
    a["AboutIcon"] = glyph("printer", WHITE, 60, BLUE, inset=4)
    a["Icon_8_AppIcon"] = glyph("printer", WHITE, 30, BLUE, inset=4)
    a["VQ_logo"] = glyph("printer", WHITE, 44, BLUE, inset=4)
    a["GenericDeviceIcon"] = glyph("printer", INK, 60, SURFACE, inset=3)
    a["Icon_7_Settings"] = glyph("gear", WHITE, 30, GREY, inset=4)
    a["Icon_7_Privacy"] = glyph("shield", WHITE, 30, BLUE, inset=4)
    a["Icon_7_Photos"] = glyph("photo", WHITE, 30, AMBER, inset=4)
    a["Camera"] = glyph("camera", WHITE, 30, GREY, inset=4)

    # The camera screen: a round shutter (a white disc in a white ring) and
    # the import button over the dark picture.
    a["capture-shutter"] = svg(66, 66, f'<circle cx="33" cy="33" r="30" fill="none" stroke="{WHITE}" stroke-width="4"/>'
                                       f'<circle cx="33" cy="33" r="24" fill="{WHITE}"/>')
    a["capture-import"] = glyph("photo", WHITE, 44, inset=6)

    # Files and empty places.
    for name, colour, mark in (("doc", BLUE, "lines"), ("pdf", RED, "lines"), ("xls", GREEN, "lines"),
                               ("ppt", AMBER, "lines"), ("image", BLUE, "picture"), ("unsupport", GREY, "question")):
        a[f"icon-file-{name}"] = file_icon(colour, mark)
    a["icon-file-folder"] = glyph("folder", BLUE, 42)
    a["icon-file-blue-doc"] = glyph("document", BLUE, 64)
    a["empty-picture-icon"] = glyph("photo", GREY, 64)

    # Ink and toner.
    for name, colour in INK_COLOURS.items():
        a[f"icon-ink-{name}"] = ink_drop(colour, ring=name == "photo-black")
    a["icon-ink-tricolor"] = ink_drop(None, tricolour=True)
    for name in ("black", "cyan", "magenta", "yellow", "gray"):
        a[f"verticalink-{name}"] = ink_bar(INK_COLOURS[name])
        a[f"verticalink-gredient-{name}"] = ink_bar(INK_COLOURS[name], gradient=True)
    a["verticalink-tricolor"] = ink_bar(None, tricolour=True)
    a["verticalink-gredient-tricolor"] = ink_bar(None, gradient=True, tricolour=True)
    # The gauge's tube and the tablet's cartridge table: stretched panels.
    a["ink-level-bg"] = panel(40, 48, WHITE, GREY, 8)
    a["ink-table-bg"] = panel(40, 48, WHITE, GREY_LIGHT, 8)
    a["ink-table-leftborder-bg"] = panel(40, 48, SURFACE, GREY_LIGHT, 8)
    a["ink-table-rightborder-bg"] = svg(40, 48, f'<rect x="{fmt(39)}" y="8" width="1" height="32" fill="{GREY_LIGHT}"/>')

    # Connection pictures and scenes.
    a["Wi-FiNetwork_Small"] = glyph("wifi", BLUE, 32)
    a["DirectNetwork_Small"] = glyph("direct", BLUE, 32)
    a["Wi-Fi-Signal-1"] = glyph("wifi-1", INK)
    a["Wi-Fi-Signal-2"] = glyph("wifi-2", INK)
    a["Wi-Fi-Signal-3"] = glyph("wifi", INK)
    a["Icon_WiFiRouter"] = glyph("router", BLUE, 32)
    a["Image_Signal"] = glyph("wifi", BLUE, 64)
    a["Image_Wi-Fi_gray"] = glyph("wifi", GREY, 64)
    a["Image_WirelessDirect"] = glyph("direct", BLUE, 64)
    # The tablet's connection picture: the phone, the router and the
    # printer, and the parts that change with each link's state: a ring
    # with a check or a cross where a link leaves the printer, solid or
    # dashed lines, and the grey rule down to each link's pane.
    a["ShemeB_Phone"] = glyph("phone", INK, 64)
    a["ShemeB_Printer"] = glyph("printer", INK, 72, SURFACE, inset=3)
    a["ShemeB_Router"] = glyph("router", INK, 48)
    a["SchemeBig_indicator_Check"] = glyph("tick", WHITE, 24, GREEN, inset=3)
    a["SchemeBig_indicator_Cross"] = glyph("cross", WHITE, 24, RED, inset=3)
    a["ShemeB_Circle_Small_Solid"] = svg(36, 36, f'<circle cx="18" cy="18" r="16.5" fill="{WHITE}" stroke="{BLUE}" stroke-width="3"/>')
    a["ShemeB_Circle_Small_Dash"] = svg(36, 36, f'<circle cx="18" cy="18" r="16.5" fill="{WHITE}" stroke="{GREY}" '
                                                 f'stroke-width="3" stroke-dasharray="5 4"/>')
    a["ShemeB_Line_Small_Solid"] = bar(96, 4, BLUE)
    a["ShemeB_Line_Small_Dash"] = svg(96, 4, "".join(f'<rect x="{x}" y="0" width="8" height="4" fill="{GREY}"/>' for x in range(0, 96, 12)))
    a["ShemeB_Line_Big_Solid"] = bar(192, 6, BLUE)
    a["ShemeB_Line_Big_Dash"] = svg(64, 6, "".join(f'<rect x="{x}" y="0" width="10" height="6" fill="{GREY}"/>' for x in range(0, 64, 16)))
    a["ShemeB_GrayLine"] = bar(2, 2, GREY_LIGHT)
    a["Image_Ethernet"] = glyph("ethernet", BLUE, 64)
    # The checklist screens show these in a square.
    a["Image_ConnectWiFi_Blue"] = illustration(96, 96, [("wifi", None)])
    a["Image_ConnectWirelessDirect_Blue"] = illustration(96, 96, [("direct", None)])
    a["Image_Settings_1_iOS7_0"] = illustration(240, 120, [("phone", INK), ("gear", None)])
    a["Image_Settings_2_iOS7_0"] = illustration(240, 120, [("phone", INK), ("wifi", None)])
    a["Image_Printer_!"] = illustration(160, 120, [("printer", INK)], mark="warning")
    a["Image_Scan"] = illustration(160, 120, [("scanner", None)])
    a["Image_Files"] = illustration(160, 120, [("folder", None)])
    a["Image_Capture"] = illustration(160, 120, [("camera", None)])
    a["Image_Report"] = illustration(160, 120, [("report", None)])
    a["Image_Wendra"] = illustration(160, 120, [("apps", None)])
    a["iPhone_Page"] = page_picture(100, 130)
    a["iPhone_Page_error"] = page_picture(100, 130, True)
    a["iPad_Page"] = page_picture(150, 195)
    a["iPad_Page_error"] = page_picture(150, 195, True)
    a["tour-print"] = illustration(280, 200, [("phone", INK), ("printer", None)])
    a["tour-scan"] = illustration(280, 200, [("scanner", None), ("phone", INK)])
    a["tour-capture"] = illustration(280, 200, [("camera", None), ("document", INK)])
    a["tour-apps"] = illustration(280, 200, [("apps", None)])
    a["tour-tindle"] = illustration(280, 200, [("cloud", None), ("printer", INK)])

    # Further pictures of the screens: bordered cells, job and message
    # symbols, mail attachments, companion applications.
    a["Cell"] = panel(24, 24, WHITE, GREY_LIGHT, 4)
    a["Cell-connection"] = bar(40, 48, WHITE, "bottom")
    a["Cell-connection-bottom"] = panel(40, 48, WHITE, GREY_LIGHT, 8, False, True)
    a["Separator_TableView"] = bar(16, 1, GREY_LIGHT)
    a["CancelJobIcon"] = status_light(24, GREY, "cross")
    a["Stop-icon"] = glyph("stop", RED, 32)
    a["Exclamation-icon"] = glyph("warning", AMBER, 32)
    a["Banner-Icon-Info"] = glyph("info", BLUE)
    a["Icon-attachment-normal"] = glyph("paperclip", BLUE)
    a["Icon-attachment-pressed"] = glyph("paperclip", BLUE_DARK)
    a["AttachmentCountSeparator"] = bar(1, 16, GREY_LIGHT)
    a["AttachmentListHeaderArrow"] = glyph("down", GREY, 16)
    a["AttachmentListHeaderBackground"] = bar(16, 32, SURFACE, "bottom")
    a["AttachmentListShadow"] = svg(16, 6, '<defs><linearGradient id="fade" x1="0" y1="0" x2="0" y2="1">'
                                    '<stop offset="0" stop-color="#000" stop-opacity="0.15"/>'
                                    '<stop offset="1" stop-color="#000" stop-opacity="0"/></linearGradient></defs>'
                                    '<rect width="16" height="6" fill="url(#fade)"/>')
    a["WiredConnected"] = glyph("ethernet", GREEN)
    a["NeatApp_iPhone"] = illustration(240, 120, [("phone", INK), ("document", None)])
    a["NeatApp_iPad"] = illustration(320, 160, [("tablet", INK), ("document", None)])
    a["SecondApp_iPhone"] = illustration(240, 120, [("phone", INK), ("printer", None)])
    a["SecondApp_iPad"] = illustration(320, 160, [("tablet", INK), ("printer", None)])

    # Wireless set-up: the network list's open and protected bubbles, the
    # tooltip button, the list's frame, the message icons, the connecting
    # slide show and the pictures of the Wi-Fi change steps.
    a["GreenBubble"] = dot(16, GREEN)
    a["RedBubble"] = dot(16, RED)
    a["WSOW_Tooltip"] = glyph("help", BLUE)
    a["WSOW_ListBorder"] = panel(24, 48, WHITE, GREY_LIGHT, 6)
    a["WSOW_MessageIcon_Top"] = glyph("wifi", BLUE, 32)
    a["WSOW_MessageIcon_Bottom"] = glyph("printer", BLUE, 32)
    a["WSOWSlideShow-1"] = illustration(280, 200, [("printer", None), ("wifi", INK)])
    a["WSOWSlideShow-2"] = illustration(280, 200, [("phone", INK), ("printer", None)])
    a["WSOWSlideShow-3"] = illustration(280, 200, [("scanner", None), ("phone", INK)])
    a["WSOWSlideShow-4"] = illustration(280, 200, [("document", INK), ("printer", None)])
    # The product registration page's slides: the partner service's five and mobile printing's two.
    for number, pair in enumerate([("scanner", "document"), ("document", "phone"), ("document", "printer"), ("folder", "phone"), ("phone", "document")], 1):
        a[f"neat-Slideshow-{number}"] = illustration(280, 200, [(pair[0], None), (pair[1], INK)])
    a["mobile-printing2"] = illustration(280, 200, [("phone", INK), ("printer", None)])
    a["mobile-printing3"] = illustration(280, 200, [("tablet", INK), ("printer", None)])
    a["zizurSettingsPrinter"] = illustration(240, 120, [("phone", INK), ("printer", None)])
    a["zizurHomeNetwork"] = illustration(240, 120, [("phone", INK), ("router", None)])
    a["zizurSettingsWiFi"] = illustration(240, 120, [("gear", INK), ("wifi", None)])
    # The how-to's play-again button: a white triangle on a blue disc.
    a["WSOW_PlayButton"] = svg(64, 64, f'<circle cx="32" cy="32" r="30" fill="{BLUE}"/>'
                                       f'<path d="M26 19v26l21-13z" fill="{WHITE}"/>')
    return a


def capture_coachmark(width, height, shutter, others, page):
    """The camera screen's help overlay: the screen dimmed, the page to fit
    in the picture drawn as a dashed outline with its four corners, and
    rings round the shutter and the other controls, each with an arrow from
    the page. `shutter` and `others` are (x, y, radius) of the controls."""
    body = f'<rect width="{fmt(width)}" height="{fmt(height)}" fill="#000" fill-opacity="0.55"/>'
    x, y, w, h = page
    body += (f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" rx="4" fill="none" stroke="{WHITE}" '
             f'stroke-width="2" stroke-dasharray="8 6"/>')
    for cx, cy in ((x, y), (x + w, y), (x + w, y + h), (x, y + h)):
        body += f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="7" fill="{BLUE}" stroke="{WHITE}" stroke-width="2"/>'
    centre = (x + w / 2, y + h / 2)
    for (cx, cy, r), colour in [(shutter, AMBER)] + [(o, WHITE) for o in others]:
        body += f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r + 6)}" fill="none" stroke="{colour}" stroke-width="3"/>'
        # An arrow from the page's edge towards the control, stopping short of its ring.
        dx, dy = cx - centre[0], cy - centre[1]
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        reach = min(w / 2 / abs(ux) if ux else math.inf, h / 2 / abs(uy) if uy else math.inf)
        sx, sy = centre[0] + ux * (reach + 10), centre[1] + uy * (reach + 10)
        ex, ey = cx - ux * (r + 14), cy - uy * (r + 14)
        if math.hypot(ex - sx, ey - sy) < 12:
            continue
        px, py = -uy, ux
        head = f"{fmt(ex - ux * 8 + px * 5)},{fmt(ey - uy * 8 + py * 5)} {fmt(ex)},{fmt(ey)} {fmt(ex - ux * 8 - px * 5)},{fmt(ey - uy * 8 - py * 5)}"
        body += (f'<path d="M{fmt(sx)} {fmt(sy)}L{fmt(ex)} {fmt(ey)}" stroke="{colour}" stroke-width="2" '
                 f'stroke-linecap="round"/><polyline points="{head}" fill="none" stroke="{colour}" stroke-width="2" '
                 f'stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(width, height, body)


def coachmarks():
    """Help overlays, by key (and screen size): they lie over the screens
    they explain, so the controls' places follow those screens' layouts."""
    c = {}
    # Phone, 320 x 568: the bar along the bottom (shutter in the middle,
    # import on the right), help at the top right.
    c["Capture"] = capture_coachmark(320, 568, (160, 520, 33), [(286, 520, 22), (286, 54, 22)], (60, 110, 200, 280))
    # Tablet, 1024 x 768: the bar down the right side.
    c["Capture_1024x768"] = capture_coachmark(1024, 768, (976, 384, 33), [(976, 54, 22), (894, 54, 22)], (300, 150, 380, 470))
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "Images")
    os.makedirs(out, exist_ok=True)
    pictures = artwork()
    for name, text in sorted(pictures.items()):
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as file:
            file.write(text)
    print(f"{len(pictures)} pictures in {os.path.normpath(out)}")
    # Help overlays are looked up by name among the resources themselves.
    overlays = os.path.join(out, "..", "en.lproj")
    os.makedirs(overlays, exist_ok=True)
    for name, text in sorted(coachmarks().items()):
        with open(os.path.join(overlays, name + ".svg"), "w", encoding="utf-8") as file:
            file.write(text)
    print(f"{len(coachmarks())} help overlays in {os.path.normpath(overlays)}")


if __name__ == "__main__":
    main()
