#!/usr/bin/env python3
"""Writes small PDF files that decode or expand into far more than their size,
or that loop, for the tests and the benchmark of the reading budgets.

Usage: hostile_pdfs.py FOLDER [SHAPE ...]   (no shape: every one)
Prints one line per file written: the shape's name and the file's path.

Every file has tags (-8-Name$John-8- in the text, {--Site--} in a link) so
that the branding road runs as far as the file lets it.
"""
import os
import random
import sys
import zlib

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
MB = 1 << 20


def write_objects(objects):
    """The header and `objects` ({number: body}) in number order; returns the
    bytes and each object's offset."""
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    return out, offsets


def write_pdf(objects, root=1, trailer_extra=b""):
    """objects: {number: body}; a classic cross-reference table."""
    out, offsets = write_objects(objects)
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root %d 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (size, root, trailer_extra, xref)
    return bytes(out)


def stream(data, extra=b""):
    packed = zlib.compress(data, 9)
    return b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def varied_lines(pattern, total, seed=1):
    """Lines of `pattern` (one %d) up to `total` bytes. The numbers vary so
    that the data deflates less than a hundredfold: a bomb the inflater's
    ratio cap would cut short shows nothing."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < total:
        out += pattern % rng.randrange(100000)
    return bytes(out)


TAGGED_LINE = b"BT /F1 12 Tf 72 %d Td (By -8-Name$John-8- at {--Site--} and more) Tj ET\n"
WORDS_LINE = b"BT /F1 12 Tf 72 %d Td (Lorem ipsum dolor sit amet consectetur) Tj ET\n"
LINK = b"<< /Type /Annot /Subtype /Link /Rect [72 690 300 715] /A << /S /URI /URI (http://example.com/{--Site--}) >> >>"


def book(contents, pages=1, repeats=1, annots=None, extra_objects=None, font=FONT, page_extra=b""):
    """A book whose pages all draw the stream `contents` (object 4), listed
    `repeats` times in each page's /Contents; `annots` is the /Annots value."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 3: font, 4: stream(contents)}
    first_page = 100
    kids = b" ".join(b"%d 0 R" % (first_page + i) for i in range(pages))
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)
    listed = b"4 0 R" if repeats == 1 else b"[" + b"4 0 R " * repeats + b"]"
    for i in range(pages):
        # `annots` is one value for every page, or makes each page's own.
        own = annots(i) if callable(annots) else annots
        own = b"" if own is None else b"/Annots " + own
        objects[first_page + i] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents %s %s %s>>"
                                   % (listed, own, page_extra))
    objects.update(extra_objects or {})
    return write_pdf(objects)


def content_repeated():
    # One megabyte of tagged lines listed 200 times: 200 MB of page content.
    return book(varied_lines(TAGGED_LINE, MB), repeats=200)


def operators():
    # A content stream of nothing but path operators, past what one page may hold.
    return book(varied_lines(b"%d 0 m 1 1 l\n", 20 * MB))


def shown_characters():
    # Long strings: millions of characters shown on one page by few operators,
    # each string with a tag, so that the page must be read.
    return book(b"BT /F1 12 Tf " + varied_lines(b"%d 0 Td (ABCDEFGHIJKLMNOPQRSTUVWXYZ -8-Name$John-8- abcdefghijklmnopqrstuvwxyz0123456789) Tj\n", 20 * MB) + b" ET\n")


def long_array():
    # A TJ array of millions of elements.
    return book(b"BT /F1 12 Tf 72 700 Td [" + varied_lines(b"(A) %d ", 30 * MB) + b"] TJ ET\n")


def dense_pages():
    # Two thousand pages of a megabyte of text each: every page alone is
    # fine, the book is past the work a document may take (pages that cannot
    # hold a tag are only parsed, which counts as well).
    return book(varied_lines(WORDS_LINE, MB), pages=2000)


def dense_tagged_pages():
    # The same with one tag a page: every page is read in full.
    return book(varied_lines(WORDS_LINE, MB) + TAGGED_LINE % 50, pages=2000)


def many_tags():
    # A thousand tags on each of 400 pages.
    lines = b"".join(TAGGED_LINE % (i % 700) for i in range(500))
    return book(lines, pages=400)


def million_annotations():
    # A million references to one tagged link on a page.
    return book(TAGGED_LINE % 700, annots=b"[" + b"5 0 R " * 1000000 + b"]", extra_objects={5: LINK})


def long_widths():
    # A font whose /Widths array has two million entries.
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 0 /LastChar 1999999 /Widths 5 0 R >>"
    return book(TAGGED_LINE % 700, font=font, extra_objects={5: b"[" + b"500 " * 2000000 + b"]"})


def object_values():
    # An array of millions of small values packed in an object stream.
    header = b"5 0 "
    packed = zlib.compress(header + b"[" + b"0 " * (9 * MB) + b"]", 9)
    objstm = (b"<< /Type /ObjStm /N 1 /First %d /Length %d /Filter /FlateDecode >>\nstream\n"
              % (len(header), len(packed)) + packed + b"\nendstream")
    return _with_object_stream(TAGGED_LINE % 700, {6: objstm}, members={5: (6, 0)}, page_extra=b"/Values 5 0 R ")


def _with_object_stream(contents, objects, members, page_extra=b""):
    """A book with an xref stream that lists `members` (number: (stream, index))
    as compressed objects."""
    body = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [100 0 R] /Count 1 >>",
            3: FONT, 4: stream(contents),
            100: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R %s>>" % page_extra}
    body.update(objects)
    out, offsets = write_objects(body)
    xref_number = max(list(body) + list(members)) + 1
    offsets[xref_number] = len(out)
    rows = bytearray()
    for number in range(xref_number + 1):
        if number in members:
            stm, index = members[number]
            rows += bytes([2]) + stm.to_bytes(4, "big") + index.to_bytes(2, "big")
        elif number in offsets:
            rows += bytes([1]) + offsets[number].to_bytes(4, "big") + (0).to_bytes(2, "big")
        else:
            rows += bytes([0]) + (0).to_bytes(4, "big") + (65535).to_bytes(2, "big")
    packed = zlib.compress(bytes(rows))
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Length %d /Filter /FlateDecode >>\nstream\n"
            % (xref_number, xref_number + 1, len(packed)) + packed + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % offsets[xref_number]
    return bytes(out)


def prev_loop():
    # Two cross-reference sections whose /Prev lead to each other.
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [100 0 R] /Count 1 >>",
               3: FONT, 4: stream(TAGGED_LINE % 700), 5: LINK,
               100: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R /Annots [5 0 R] >>"}
    out, offsets = write_objects(objects)
    size = max(offsets) + 1
    rows = b"".join((b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
                    for n in range(1, size))
    first = len(out)
    # Both sections are written with offsets of fixed width, so the second's
    # place is known before the first is written.
    first_section = b"xref\n0 %d\n0000000000 65535 f \n" % size + rows + b"trailer\n<< /Size %d /Root 1 0 R /Prev %010d >>\n"
    second = first + len(first_section % (size, 0))
    out += first_section % (size, second)
    out += b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size %d /Root 1 0 R /Prev %010d >>\n" % (size, first)
    out += b"startxref\n%d\n%%%%EOF\n" % first
    return bytes(out)


def page_tree_loop():
    # A /Pages node whose kids hold itself, beside a real page.
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [100 0 R 6 0 R] /Count 2 >>",
               3: FONT, 4: stream(TAGGED_LINE % 700),
               6: b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 2 0 R] /Count 1 >>",
               100: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>"}
    return write_pdf(objects)


def reference_loop():
    # Objects that are only references to each other, one as a stream's /Length.
    data = TAGGED_LINE % 700
    contents = b"<< /Length 7 0 R >>\nstream\n" + data + b"\nendstream"
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [100 0 R] /Count 1 >>",
               3: FONT, 4: contents, 7: b"8 0 R", 8: b"7 0 R",
               100: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 9 0 R /Contents 4 0 R >>",
               9: b"10 0 R", 10: b"9 0 R"}
    return write_pdf(objects)


def form_loop():
    # A form that draws itself, and a page that draws the form.
    # Tags are searched in page content, not in forms: the form's text has none.
    form = stream(b"q /Fm1 Do Q " + WORDS_LINE % 600,
                  b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Fm1 5 0 R >> /Font << /F1 3 0 R >> >>")
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [100 0 R] /Count 1 >>",
               3: FONT, 4: stream(b"/Fm1 Do " + TAGGED_LINE % 700), 5: form,
               100: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> /XObject << /Fm1 5 0 R >> >> /Contents 4 0 R >>"}
    return write_pdf(objects)


def many_strings():
    # A real page at the top of what books hold: 100,000 shown strings, tags among them.
    lines = [b"BT /F1 1 Tf 1 0 0 1 20 780 Tm 570 0 Td"]
    for i in range(100000):
        word = b"-8-Name$John-8-" if i % 1000 == 0 else b"word%d" % (i % 97)
        move = b"30 0" if i % 20 else b"-570 -0.2"
        lines.append(b"%s Td (%s) Tj" % (move, word))
    lines.append(b"ET")
    return book(b"\n".join(lines) + b"\n", annots=b"[5 0 R]", extra_objects={5: LINK})


def tagged_book():
    # A real book's shape: 2000 pages, tags on every page and a tagged link.
    lines = b"".join(b"BT /F1 11 Tf 72 %d Td (Line %d of the page, with -8-Name$John-8- written in.) Tj ET\n" % (700 - 14 * i, i)
                     for i in range(40))
    links = {10000 + i: LINK for i in range(2000)}
    return book(lines, pages=2000, annots=lambda i: b"[%d 0 R]" % (10000 + i), extra_objects=links)


SHAPES = {
    "content-repeated": content_repeated,
    "operators": operators,
    "shown-characters": shown_characters,
    "long-array": long_array,
    "dense-pages": dense_pages,
    "dense-tagged-pages": dense_tagged_pages,
    "many-tags": many_tags,
    "million-annotations": million_annotations,
    "long-widths": long_widths,
    "object-values": object_values,
    "prev-loop": prev_loop,
    "page-tree-loop": page_tree_loop,
    "reference-loop": reference_loop,
    "form-loop": form_loop,
    "many-strings": many_strings,
    "tagged-book": tagged_book,
}


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in argv[2:] or list(SHAPES):
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as out:
            out.write(SHAPES[name]())
        print(name, path)


if __name__ == "__main__":
    main(sys.argv)
