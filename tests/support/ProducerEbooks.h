#pragma once

// One small e-book made with each publishing tool a reseller's files come
// from: browsers and HTML typesetters, TeX, groff, cairo, ReportLab,
// LibreOffice and Ghostscript. Every book holds the same text and tags, so
// one table of expectations serves them all; each tool sets the text its own
// way (ligatures, spaces as glyphs or as gaps, fonts split per glyph run),
// which is what the books are for.

#include <map>
#include <ostream>
#include <string>
#include <vector>

// The book's text, as every maker sets it: a bold heading, body lines, a
// line ending in an underlined link, and two lines that give every subset
// font the glyphs of the ASCII letters and digits (so that a value made of
// them can be drawn in it).
struct ProducerBookText {
    std::string heading;
    std::vector<std::string> body;
    std::string linkLead; // the text before the link on its line
    std::string linkText;
    std::string linkTarget; // as written in the source, percent-encoded where a URL needs it
    std::vector<std::string> coverage;
};
const ProducerBookText& ProducerBook();

// A field of the book: its tag as the page text shows it, its name and
// default (after "$"), and whether the tag is in the link target too.
struct ProducerBookField {
    std::string tag;
    std::string name;
    std::string defaultValue;
    bool inLinkTarget = false;
};
const std::vector<ProducerBookField>& ProducerBookFields();

// What a reseller types, by field name, when a branded book is compared
// with the book the tool makes with the values typed in; Email keeps its
// default. "Zoë" has a letter that the book never shows, so no subset font
// holds its glyph, and the Greek name has no letter of the book at all;
// every other letter of the values is in the book's text in the same font.
const std::map<std::string, std::string>& ProducerBookValues();
// The value a field is branded with: the typed one, else its default.
std::string ProducerValueOf(const ProducerBookField& field);
// The book with every tag replaced by its value, in the text and (percent-
// encoded) in the link target: what the tool sets when the publisher types
// the values in. The letters of a value in the text are marked as not to be
// kerned (kNoKern between them), as a branded value cannot be: a PDF's
// fonts carry no kerning pairs. Each markup writes the mark in its own way.
ProducerBookText ProducerBookWithValues();
constexpr char kNoKern = '\x1F';

struct EbookProducer {
    std::string name;       // a test name: letters and digits only
    std::string tool;       // what to install, for the skip message
    std::string probe;      // a shell command that succeeds when the tool is there
    bool makesLinks = true; // false when the tool cannot write a link annotation
    // Writes the source of `book` and runs the tool in `dir`, its output
    // going to `log`; returns the PDF path, "" when the tool made none.
    std::string (*make)(const ProducerBookText& book, const std::string& dir,
                        const std::string& log) = nullptr;
};
const std::vector<EbookProducer>& EbookProducers();
// Test parameters print as their producer's name.
void PrintTo(const EbookProducer& producer, std::ostream* out);

bool ProducerInstalled(const EbookProducer& producer);

struct ProducedEbook {
    std::string pdf; // "" when the tool made no PDF
    std::string log; // what the tool printed
};
// The producer's book, made in a folder of its own on first use and kept
// for the rest of the test program.
const ProducedEbook& ProducerEbook(const EbookProducer& producer);
// The same book made from ProducerBookWithValues(): the reference a branded
// copy is compared with.
const ProducedEbook& ProducerReferenceEbook(const EbookProducer& producer);
