#pragma once

// What a layer above the document keeps per loaded document about its
// pages, such as parsed content streams and their fonts. The document holds
// it so that it lives exactly as long as the objects it was built from:
// closing or loading again destroys it.
class IPdfPageData {
public:
    virtual ~IPdfPageData() = default;

    // The document tells what an edit changed: a page's content or its
    // resources, or a font object. What was built from it is forgotten.
    virtual void PageChanged(int /*page*/) {}
    virtual void FontChanged(int /*objectNumber*/) {}
};
