#!/usr/bin/env python3
"""Lists every glyph a PDF page draws in an embedded font that a reader
would show as nothing: a code without a glyph, .notdef, or a glyph with an
empty outline where the character is not white space.

Usage: drawn_glyphs.py FILE [PAGE]

Prints one line per such glyph ("font: glyph G for 'c': problem") and a
count of what was looked at on standard error. Exit status 0 when the page
could be read (whatever it found), 2 when it could not.

MuPDF's trace resolves each drawn code to a glyph of the font as a viewer
does; the fonts' programs come from qpdf's JSON and are read with
fontTools, so no part of this goes through the program under test.
"""

import base64
import html
import io
import json
import logging
import os
import re
import subprocess
import sys
import tempfile

from fontTools import t1Lib
from fontTools.cffLib import CFFFontSet
from fontTools.ttLib import TTFont


class InkPen:
    """Notes whether a glyph draws anything."""

    def __init__(self):
        self.ink = False

    def moveTo(self, pt):
        pass

    def lineTo(self, pt):
        self.ink = True

    def curveTo(self, *points):
        self.ink = True

    def qCurveTo(self, *points):
        self.ink = True

    def closePath(self):
        pass

    def endPath(self):
        pass

    def addComponent(self, glyphName, transformation):
        self.ink = True


def resolve(objects, value):
    """The object a reference ("5 0 R") points to, or the value itself."""
    if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
        entry = objects.get("obj:" + value, {})
        return entry.get("value", entry.get("stream"))
    return value


def stream_data(objects, ref):
    entry = objects.get("obj:" + ref, {})
    stream = entry.get("stream", {})
    data = stream.get("data")
    return base64.b64decode(data) if data is not None else None


class FontProgram:
    """An embedded font program, asked glyph by glyph (by id or name)."""

    def __init__(self, kind, data):
        self.kind = kind
        self.names = []  # glyph names by glyph id
        self.inked = None  # name -> bool
        if kind in ("FontFile2", "OpenType"):
            font = TTFont(io.BytesIO(data), lazy=True)
            self.names = font.getGlyphOrder()
            if "glyf" in font:
                glyf = font["glyf"]
                self.inked = lambda name: glyf[name].numberOfContours != 0
            elif "CFF " in font:
                self._cff(font["CFF "].cff)
        elif kind in ("Type1C", "CIDFontType0C"):
            cff = CFFFontSet()
            cff.decompile(io.BytesIO(data), otFont=None)
            self._cff(cff)
        elif kind == "FontFile":
            # pdfTeX and others leave out the trailer of zeros (Length3 0),
            # which fontTools looks for to end the encrypted part.
            if b"cleartomark" not in data:
                data += b"\n" + b"0" * 512 + b"\ncleartomark\n"
            with tempfile.NamedTemporaryFile(suffix=".pfa", delete=False) as out:
                out.write(data)
            try:
                font = t1Lib.T1Font(out.name)
                font.parse()
            finally:
                os.unlink(out.name)
            strings = font.font["CharStrings"]
            glyphs = font.getGlyphSet()
            self.names = list(strings.keys())
            self.inked = lambda name: self._draws(glyphs[name])

    def _cff(self, cff):
        top = cff[cff.fontNames[0]]
        strings = top.CharStrings
        self.names = list(top.charset)
        self.inked = lambda name: self._draws(strings[name])

    @staticmethod
    def _draws(charstring):
        pen = InkPen()
        try:
            charstring.draw(pen)
        except NotImplementedError:
            return True  # an accent composite (seac): drawn from other glyphs
        return pen.ink

    def problem(self, glyph, unicode):
        if glyph.isdigit() and glyph not in self.names:
            gid = int(glyph)
            if gid >= len(self.names):
                return "no glyph %d in the font (%d glyphs)" % (gid, len(self.names))
            name = self.names[gid]
        else:
            name = glyph
        if name not in self.names:
            return "no glyph named %s" % name
        if name == ".notdef" or self.names.index(name) == 0:
            return "drawn as .notdef"
        if self.inked is not None and not self.inked(name) and not unicode.isspace():
            return "glyph %s has an empty outline" % name
        return None


def embedded_fonts(pdf):
    """BaseFont name -> list of FontPrograms of the file's embedded fonts."""
    raw = subprocess.run(
        ["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized", pdf],
        capture_output=True, check=False).stdout
    objects = json.loads(raw)["qpdf"][1]
    fonts = {}
    for entry in objects.values():
        font = entry.get("value")
        if not isinstance(font, dict) or font.get("/Type") != "/Font":
            continue
        names = [font.get("/BaseFont", "")]
        descendant = font
        if font.get("/Subtype") == "/Type0":
            kids = resolve(objects, font.get("/DescendantFonts")) or []
            descendant = resolve(objects, kids[0]) if kids else {}
            names.append(descendant.get("/BaseFont", ""))
        descriptor = resolve(objects, descendant.get("/FontDescriptor")) or {}
        for key in ("/FontFile", "/FontFile2", "/FontFile3"):
            ref = descriptor.get(key)
            if ref is None:
                continue
            kind = key[1:]
            if key == "/FontFile3":
                stream = objects.get("obj:" + ref, {}).get("stream", {})
                kind = stream.get("dict", {}).get("/Subtype", "/Type1C")[1:]
            data = stream_data(objects, ref)
            if data is None:
                continue
            try:
                program = FontProgram(kind, data)
            except Exception as error:  # a font fontTools cannot read is a finding too
                program = error
            for name in set(n[1:] for n in names if n):
                fonts.setdefault(name, []).append(program)
    return fonts


def unescape(text):
    return html.unescape(text)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    logging.disable(logging.WARNING)  # fontTools' remarks on odd time stamps
    pdf = sys.argv[1]
    page = sys.argv[2] if len(sys.argv) > 2 else "1"
    trace = subprocess.run(["mutool", "trace", pdf, page], capture_output=True, check=False)
    if trace.returncode != 0:
        print("mutool trace failed: " + trace.stderr.decode(errors="replace"), file=sys.stderr)
        return 2
    fonts = embedded_fonts(pdf)
    spans = []
    looked_at = 0
    for line in trace.stdout.decode("utf-8", errors="replace").splitlines():
        span = re.search(r'<span font="([^"]*)"', line)
        if span:
            spans.append(unescape(span.group(1)))
            continue
        if "</span>" in line:
            if spans:
                spans.pop()
            continue
        glyph = re.search(r'<g unicode="([^"]*)" glyph="([^"]*)"', line)
        if not glyph or not spans or spans[-1] not in fonts:
            continue  # not drawn in an embedded font
        unicode, name = unescape(glyph.group(1)), unescape(glyph.group(2))
        looked_at += 1
        programs = fonts[spans[-1]]
        # Fonts of one name (rare) are told apart by nothing in the trace:
        # a glyph is real when one of them has it.
        problems = []
        for program in programs:
            if isinstance(program, Exception):
                problems.append("the font cannot be read: %s" % program)
                continue
            problems.append(program.problem(name, unicode))
        if all(problems):
            print("%s: glyph %s for '%s': %s" % (spans[-1], name, unicode, problems[0]))
    print("%d glyphs in %d embedded fonts looked at" % (looked_at, len(fonts)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
