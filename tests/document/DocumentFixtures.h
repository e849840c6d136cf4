#pragma once

// Small hand-made PDF files for the document tests, and a callback that
// records what the document asks.

#include "pdf/document/PdfDocument.h"

#include <functional>
#include <string>
#include <vector>

// A file with a classic cross-reference table: bodies[i] is object i + 1
// (an empty body leaves that number free). `trailer` is the trailer
// dictionary's inside; /Size is added.
std::string MakePdf(const std::vector<std::string>& bodies, const std::string& trailer = "/Root 1 0 R");

// Catalog 1, Pages 2 (with `pagesExtra`), one Page 3 (with `pageExtra`),
// content 4 showing `text`, font 5, then `more` bodies from object 6 on.
std::vector<std::string> OnePageBodies(const std::string& text, const std::string& pageExtra = "",
                                       const std::vector<std::string>& more = {},
                                       const std::string& pagesExtra = "");

class RecordingCallback : public IPdfDocumentCallback {
public:
    bool OnProgress(const char* stepText, int percent) override
    {
        steps.emplace_back(stepText, percent);
        return !cancelAt || !cancelAt(stepText, percent);
    }
    bool OnPasswordNeeded(CPdfDocument*, std::string& password) override
    {
        if (passwordRequests >= static_cast<int>(passwords.size())) {
            ++passwordRequests;
            return false;
        }
        password = passwords[static_cast<size_t>(passwordRequests++)];
        return true;
    }

    std::vector<std::pair<std::string, int>> steps;
    std::function<bool(const std::string&, int)> cancelAt; // true cancels
    std::vector<std::string> passwords;                    // handed out in turn, then give up
    int passwordRequests = 0;
};
