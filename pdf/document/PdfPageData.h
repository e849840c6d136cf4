#pragma once

// What a layer above the document keeps per loaded document about its
// pages, such as parsed content streams and their fonts. The document holds
// it so that it lives exactly as long as the objects it was built from:
// closing or loading again destroys it.
class IPdfPageData {
public:
    virtual ~IPdfPageData() = default;
};
