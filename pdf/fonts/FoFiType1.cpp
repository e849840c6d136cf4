#include "pdf/fonts/FoFiType1.h"

#include <algorithm>
#include <cstring>

#include "pdf/fonts/Encodings.h"

namespace {

constexpr int kMaxLineSteps = 50;
constexpr int kMaxEncodingLines = 300;
constexpr size_t kMaxNameLineLength = 255;
// Every test looks at the start of a line; the binary part of a font may hold
// very long "lines", which need not be copied whole.
constexpr int kMaxLineCopy = 4096;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

CFoFiType1::CFoFiType1(const unsigned char* data, int length) : CFoFiBase(data, length, false) {}

std::unique_ptr<CFoFiType1> CFoFiType1::FromBytes(const unsigned char* data, int length)
{
    return std::unique_ptr<CFoFiType1>(new CFoFiType1(data, length));
}

const char* CFoFiType1::GetFontName()
{
    Parse();
    return m_hasName ? m_fontName.c_str() : nullptr;
}

const char* const* CFoFiType1::GetEncoding()
{
    Parse();
    return m_encoding;
}

std::string CFoFiType1::Line(int pos, int& next) const
{
    int end = pos;
    while (end < m_length && m_data[end] != '\r' && m_data[end] != '\n') {
        ++end;
    }
    next = end;
    if (next < m_length && m_data[next] == '\r') {
        ++next;
    }
    if (next < m_length && m_data[next] == '\n') {
        ++next;
    }
    int copy = std::min(end - pos, kMaxLineCopy);
    return std::string(reinterpret_cast<const char*>(m_data) + pos, static_cast<size_t>(copy));
}

void CFoFiType1::Parse()
{
    if (m_parsed) {
        return;
    }
    m_parsed = true;
    int pos = 0;
    for (int step = 0; step < kMaxLineSteps && pos < m_length && !(m_hasName && m_encoding); ++step) {
        int next;
        std::string line = Line(pos, next);
        if (StartsWith(line, "/FontName")) {
            line.resize(std::min(line.size(), kMaxNameLineLength));
            size_t slash = line.find('/', 9);
            if (slash != std::string::npos) {
                size_t end = line.find_first_of(" \t\r\n", slash + 1);
                m_fontName =
                    line.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
                m_hasName = true;
            }
        } else if (StartsWith(line, "/Encoding StandardEncoding def")) {
            m_encoding = kStandardEncoding;
        } else if (StartsWith(line, "/Encoding 256 array")) {
            next = ParseEncodingArray(next);
            m_encoding = m_ownEncoding.data();
        }
        pos = next;
    }
}

int CFoFiType1::ParseEncodingArray(int pos)
{
    for (int i = 0; i < kMaxEncodingLines && pos < m_length; ++i) {
        int next;
        std::string line = Line(pos, next);
        pos = next;
        size_t p = 0;
        while (p < line.size() && IsBlank(line[p])) {
            ++p;
        }
        if (line.compare(p, 3, "dup") == 0) {
            p += 3;
            while (p < line.size() && IsBlank(line[p])) {
                ++p;
            }
            size_t digits = p;
            int code = 0;
            while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
                code = std::min(code * 10 + (line[p] - '0'), 1000);
                ++p;
            }
            if (p == digits || code >= 256) {
                continue;
            }
            while (p < line.size() && IsBlank(line[p])) {
                ++p;
            }
            if (p >= line.size() || line[p] != '/') {
                continue;
            }
            size_t nameStart = ++p;
            while (p < line.size() && !IsBlank(line[p])) {
                ++p;
            }
            if (p > nameStart) {
                m_ownNames[code] = line.substr(nameStart, p - nameStart);
                m_ownEncoding[code] = m_ownNames[code].c_str();
            }
            continue;
        }
        // "readonly def" (or "... def") closes the array.
        size_t first = line.find_first_not_of(" \t");
        size_t firstEnd = first == std::string::npos ? std::string::npos : line.find_first_of(" \t", first);
        size_t second =
            firstEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", firstEnd);
        if (second != std::string::npos) {
            size_t secondEnd = line.find_first_of(" \t", second);
            if (line.compare(second, secondEnd == std::string::npos ? std::string::npos : secondEnd - second,
                             "def") == 0) {
                break;
            }
        }
    }
    return pos;
}
