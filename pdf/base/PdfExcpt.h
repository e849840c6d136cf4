#pragma once

#include <exception>
#include <string>

// The one kind of error the PDF library reports. `context` names the
// operation that failed ("CPdfStream::Inflate()", "Page tree processing"),
// `message` says what went wrong, in fixed English text.
class PdfExcpt : public std::exception {
public:
    PdfExcpt(std::string context, std::string message);
    explicit PdfExcpt(std::string message); // context "unknown"

    const std::string& GetContext() const noexcept { return m_context; }
    const std::string& GetMessage() const noexcept { return m_message; }

    // "context: message", for logs and test failure output.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_context;
    std::string m_message;
    std::string m_what;
};

// Thrown by the document renderer when the caller's buffer is missing or too
// small; carries the size it was given and the size it needs.
class PdfSmallBfrExcpt : public PdfExcpt {
public:
    PdfSmallBfrExcpt(int givenSize, int requiredSize);

    int GetGivenSize() const noexcept { return m_givenSize; }
    int GetRequiredSize() const noexcept { return m_requiredSize; }

private:
    int m_givenSize;
    int m_requiredSize;
};
