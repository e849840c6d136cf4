#pragma once

#include "app/TagField.h"

#include <cstdio>
#include <string>

// Lists the tags of one document on the console, so that a reseller who
// brands from the command line knows which -tag values to give.
//
// One line per field, in first-occurrence order, three tab-separated
// columns and no header: the name, the default value (empty when none) and
// where the tag occurs, a comma-separated selection of "text", "url" (a
// web or mail address written as page text) and "link" (a link target).
// Backslash, tab, line feed and carriage return inside a name or a default
// are written as \\, \t, \n and \r, so every field stays one line of three
// columns.
class CTagLister {
public:
    explicit CTagLister(std::FILE* out) : m_out(out) {}

    // Loads the document and prints its fields. False, after printing the
    // controller's error text, when it does not load. Writes no file.
    bool List(const std::wstring& path) const;

    static std::wstring FormatField(const TagField& field);

private:
    std::FILE* m_out;
};
