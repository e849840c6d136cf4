#pragma once

#include <string>

class CPdfDocument;

// What a document asks of the one who loads it: whether to go on after each
// step, and an owner password when the file is protected. Both calls come on
// the thread that runs Load or Save.
class IPdfDocumentCallback {
public:
    // stepText names the step ("Expanding object streams"); false cancels.
    virtual bool OnProgress(const char* stepText, int percent) = 0;
    // True when a password was entered into `password`; false gives up.
    virtual bool OnPasswordNeeded(CPdfDocument* document, std::string& password) = 0;
    virtual ~IPdfDocumentCallback() = default;

protected:
    IPdfDocumentCallback() = default;
    IPdfDocumentCallback(const IPdfDocumentCallback&) = default;
    IPdfDocumentCallback& operator=(const IPdfDocumentCallback&) = default;
};
