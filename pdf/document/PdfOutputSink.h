#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Where the document writer puts the bytes of a file, in order. The writer
// renders one object at a time, so a sink never holds more than the caller
// asked for.
class IPdfOutputSink {
public:
    // Throws PdfExcpt when the bytes cannot be taken.
    virtual void Write(const char* data, size_t length) = 0;
    // Bytes written so far.
    virtual long long GetOffset() const = 0;
    virtual ~IPdfOutputSink() = default;

    void Write(const std::string& text) { Write(text.data(), text.size()); }

protected:
    IPdfOutputSink() = default;
    IPdfOutputSink(const IPdfOutputSink&) = default;
    IPdfOutputSink& operator=(const IPdfOutputSink&) = default;
};

// Fills a caller's buffer of fixed capacity.
class CPdfBufferSink : public IPdfOutputSink {
public:
    CPdfBufferSink(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    void Write(const char* data, size_t length) override;
    long long GetOffset() const override { return static_cast<long long>(m_used); }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_used = 0;
};

// Writes through to an open file.
class CPdfFileSink : public IPdfOutputSink {
public:
    explicit CPdfFileSink(std::FILE* file) : m_file(file) {}
    void Write(const char* data, size_t length) override;
    long long GetOffset() const override { return m_written; }

private:
    std::FILE* m_file;
    long long m_written = 0;
};
