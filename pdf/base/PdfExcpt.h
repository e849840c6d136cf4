#pragma once

#include <exception>
#include <optional>
#include <string>

// Where in a file something happened, as far as it is known: the object
// (number and generation), the 1-based page, the byte offset in the file.
struct PdfLocation {
    std::optional<int> objectNumber;
    int generation = 0; // meaningful only with objectNumber
    std::optional<int> page;
    std::optional<long long> offset;

    static PdfLocation Object(int number, int generation);
    static PdfLocation Page(int page);
    static PdfLocation Offset(long long offset);

    bool IsKnown() const { return objectNumber || page || offset; }
    // "object 12 0, page 3, offset 4711", naming only what is known; empty
    // when nothing is.
    std::string Describe() const;
    // Takes from `other` what is still unknown here; what is known stays.
    void Fill(const PdfLocation& other);

    bool operator==(const PdfLocation&) const = default;
};

// The one kind of error the PDF library reports. `context` names the
// operation that failed ("CPdfStream::Inflate()", "Page tree processing"),
// `message` says what went wrong, in fixed English text. The location is
// filled in on the way up: the thrower or a catcher that knows the object,
// page or offset adds it and rethrows with `throw;`.
class PdfExcpt : public std::exception {
public:
    PdfExcpt(std::string context, std::string message);
    explicit PdfExcpt(std::string message); // context "unknown"

    const std::string& GetContext() const noexcept { return m_context; }
    const std::string& GetMessage() const noexcept { return m_message; }
    const PdfLocation& GetLocation() const noexcept { return m_location; }

    // Fill only what is still unknown: the place nearest the damage, known
    // to the code that met it first, wins over what callers add later.
    PdfExcpt& AddLocation(const PdfLocation& location);
    PdfExcpt& WithObject(int number, int generation)
    {
        return AddLocation(PdfLocation::Object(number, generation));
    }
    PdfExcpt& WithPage(int page) { return AddLocation(PdfLocation::Page(page)); }
    PdfExcpt& WithOffset(long long offset) { return AddLocation(PdfLocation::Offset(offset)); }

    // "context: message", for logs and test failure output.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_context;
    std::string m_message;
    std::string m_what;
    PdfLocation m_location;
};

// A file that could not be opened, read or written: the message stays the
// fixed English text, the file and the operating system's reason (an errno
// value) come with it, so that a front end can say what went wrong.
class PdfFileExcpt : public PdfExcpt {
public:
    PdfFileExcpt(std::string context, std::string message, std::string path, int errorNumber);

    const std::string& GetPath() const noexcept { return m_path; }
    int GetErrorNumber() const noexcept { return m_errorNumber; }
    // The system's text for the error ("No such file or directory").
    std::string GetReason() const;

private:
    std::string m_path;
    int m_errorNumber;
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
