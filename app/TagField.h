#pragma once

#include <string>

// One form field: a distinct tag of the document.
struct TagField {
    std::wstring name;             // the tag text up to its "$"
    std::wstring defaultValue;     // the text after that "$", or empty
    std::wstring fontName;         // the font of the tag's last occurrence met
    bool inText = false;           // occurs in page text
    bool inPlainTextUrl = false;   // occurs in a URL written as page text
    bool inLinkAnnotation = false; // occurs in a link annotation's target
};
