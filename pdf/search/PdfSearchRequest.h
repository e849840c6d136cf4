#pragma once

#include <string>

// Where a request searches, and where a result was found. Unscoped with a
// fixed underlying type so that any number a caller stores survives: the
// searches skip requests whose scope they do not know.
enum SearchScope : int {
    ScopeAll = 0,         // page text, link annotations and plain-text addresses
    ScopeTextStreams = 1, // page text
    ScopeHyperlinks = 2,  // link annotations and plain-text addresses
};

// What to look for: the text between one pair of delimiters.
struct CPdfSearchRequest {
    std::string openBracket;
    std::string closeBracket;
    int page = 0; // 1-based; 0 searches every page
    SearchScope scope = ScopeAll;
};
