#include "pdf/fonts/AfmMetrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "pdf/base/FileDescriptor.h"
#include "pdf/base/PdfExcpt.h"

namespace {

const char* const kReadContext = "ReadAfmMetrics()";

// Our own AFM files have a few hundred short lines; the bounds only keep a
// hostile file from taking the memory or the time.
constexpr size_t kMaxLineLength = 4096;
constexpr long long kMaxFileSize = 64LL << 20;

// Reads the way the C library's "%d" does: white space, a sign, digits.
// Out-of-range values stop at the int limits instead of wrapping.
class CAfmLineScanner {
public:
    explicit CAfmLineScanner(std::string_view line) : m_line(line) {}

    bool Literal(std::string_view text)
    {
        if (m_line.substr(m_pos, text.size()) != text)
            return false;
        m_pos += text.size();
        return true;
    }

    // A space in a scanf format matches any run of white space, also none.
    void SkipSpace()
    {
        while (m_pos < m_line.size() && IsSpace(m_line[m_pos]))
            ++m_pos;
    }

    bool Integer(int& value)
    {
        SkipSpace();
        bool negative = false;
        if (m_pos < m_line.size() && (m_line[m_pos] == '+' || m_line[m_pos] == '-'))
            negative = m_line[m_pos++] == '-';
        const size_t digitsStart = m_pos;
        long long magnitude = 0;
        while (m_pos < m_line.size() && m_line[m_pos] >= '0' && m_line[m_pos] <= '9') {
            magnitude = std::min(magnitude * 10 + (m_line[m_pos] - '0'), static_cast<long long>(INT_MAX) + 1);
            ++m_pos;
        }
        if (m_pos == digitsStart)
            return false;
        const long long signedValue = negative ? -magnitude : magnitude;
        value = static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view m_line;
    size_t m_pos = 0;
};

// "FontName X": the text from the character after the key and one more on.
std::string RestAfterKey(std::string_view line, size_t keyLength)
{
    return line.size() > keyLength + 1 ? std::string(line.substr(keyLength + 1)) : std::string();
}

bool ReadBoundingBox(std::string_view line, std::array<int, 4>& bbox)
{
    CAfmLineScanner scanner(line);
    std::array<int, 4> values{};
    if (!scanner.Literal("FontBBox"))
        return false;
    for (int& value : values) {
        if (!scanner.Integer(value))
            return false;
    }
    bbox = values;
    return true;
}

bool ReadCharWidth(std::string_view line, int& code, int& width)
{
    CAfmLineScanner scanner(line);
    if (!scanner.Literal("C") || !scanner.Integer(code))
        return false;
    scanner.SkipSpace();
    if (!scanner.Literal(";"))
        return false;
    scanner.SkipSpace();
    return scanner.Literal("WX") && scanner.Integer(width);
}

void ApplyLine(std::string_view line, AfmMetrics& metrics)
{
    if (line.starts_with("FontName")) {
        metrics.fontName = RestAfterKey(line, 8);
    } else if (line.starts_with("FamilyName")) {
        metrics.familyName = RestAfterKey(line, 10);
    } else if (line.starts_with("Weight")) {
        metrics.weight = RestAfterKey(line, 6);
        if (metrics.weight == "Regular" || metrics.weight == "Medium")
            metrics.weight.clear();
    } else if (!ReadBoundingBox(line, metrics.bbox)) {
        int code = 0;
        int width = 0;
        if (ReadCharWidth(line, code, width) && code >= 0 && code <= 255)
            metrics.widths[static_cast<size_t>(code)] = width;
    }
}

// The line as a C string holds it: up to its first NUL byte, without the
// line end (files written on Windows end their lines with CR LF).
std::string_view TrimLine(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::string AfmMetrics::BaseFontName() const
{
    static constexpr std::string_view kStandardFamilies[] = {"Courier", "Helvetica", "Symbol", "Times",
                                                             "ZapfDingbats"};
    std::string name;
    if (std::find(std::begin(kStandardFamilies), std::end(kStandardFamilies), familyName) !=
        std::end(kStandardFamilies)) {
        name = fontName;
    } else {
        name = familyName;
        if (!weight.empty())
            name += "-" + weight;
    }
    std::erase(name, ' ');
    return name;
}

AfmMetrics ReadAfmMetrics(const std::string& path)
{
    AfmMetrics metrics;
    // Non-blocking, so that a FIFO does not wait for a writer; anything but a
    // regular file is taken as missing.
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return metrics;

    std::string line;
    bool lineCut = false;
    long long total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        total += count;
        if (total > kMaxFileSize)
            throw PdfExcpt(kReadContext, "AFM file is too large");
        for (std::string_view rest(buffer, static_cast<size_t>(count)); !rest.empty();) {
            const size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            if (!lineCut) {
                line.append(piece.substr(0, kMaxLineLength - line.size()));
                lineCut = line.size() == kMaxLineLength;
            }
            if (end == std::string_view::npos)
                break;
            ApplyLine(TrimLine(line), metrics);
            line.clear();
            lineCut = false;
            rest.remove_prefix(end + 1);
        }
    }
    if (!line.empty())
        ApplyLine(TrimLine(line), metrics);
    return metrics;
}
