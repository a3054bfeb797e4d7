"""Small files the walk prints and opens, written into the fresh home
folder with nothing beyond Python: a PNG photo and a two-page PDF
document, and in Documents a photo, a web page, a Latin-1 text and a
word-processing document of each kind the document viewer meets."""

import os
import struct
import zlib


def write_png(path, width=320, height=240):
    """A photo-like picture: a sky over a field with a sun, as an RGB PNG."""
    rows = []
    for y in range(height):
        row = bytearray(b"\x00")  # filter type: none
        for x in range(width):
            if (x - width * 0.7) ** 2 + (y - height * 0.3) ** 2 < (height * 0.12) ** 2:
                pixel = (250, 210, 60)
            elif y < height * 0.6:
                shade = int(120 + 100 * y / height)
                pixel = (90, shade, 230)
            else:
                pixel = (60, 150 - int(40 * (y - height * 0.6) / height), 70)
            row += bytes(pixel)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def write_pdf(path, pages=2):
    """A PDF of `pages` A4 pages, each with a heading and its number, in the
    standard Helvetica font, with a cross-reference table of true offsets."""
    objects = []  # bodies of objects 1..n

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    tree = add(None)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids = []
    for number in range(1, pages + 1):
        text = f"BT /F1 36 Tf 72 720 Td (Walk page {number}) Tj ET 72 100 451 500 re S".encode()
        content = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 %d 0 R >> >> "
                        b"/Contents %d 0 R >>" % (tree, font, content)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
    objects[tree - 1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for index, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (index, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(path, "wb") as f:
        f.write(out)


def make_fixtures(home, documents):
    """The photo in the picture folder, the document in the Documents folder."""
    pictures = os.path.join(home, "Pictures")
    for folder in (pictures, documents):
        os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(pictures, "walk-photo.png"))
    write_pdf(os.path.join(documents, "walk-document.pdf"))
    write_png(os.path.join(documents, "walk-picture.png"))
    with open(os.path.join(documents, "walk-page.html"), "w", encoding="utf-8") as f:
        f.write("<html><body><h1>Walk page</h1><p>A page kept among the documents.</p>"
                "<script>document.body.innerHTML = 'scripted'</script></body></html>")
    with open(os.path.join(documents, "walk-notes.txt"), "wb") as f:
        f.write("Walk notes: caf\u00e9 cr\u00e8me br\u00fbl\u00e9e\n".encode("latin-1"))
    with open(os.path.join(documents, "walk-letter.docx"), "wb") as f:
        f.write(b"PK\x03\x04 a word-processing document")
