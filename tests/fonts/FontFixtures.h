#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builders and outside-tool helpers for the font tests.
namespace fontfixtures {

// A minimal CFF font program, laid out by BuildCff. Raw charset and encoding
// bytes are written as given; when empty, the predefined number is used.
struct CffLayout {
    std::string name = "TestFont";
    std::vector<std::string> strings; // String INDEX: SIDs 391, 392, ...
    int numGlyphs = 4;
    std::vector<uint8_t> charset;
    int predefinedCharset = 0;
    std::vector<uint8_t> encoding;
    int predefinedEncoding = 0;
    bool strayByte = false; // one byte before the header
    bool cidKeyed = false;  // Top DICT starts with ROS
};

std::vector<uint8_t> BuildCff(const CffLayout& layout);

// Runs a shell command; true when it exits with 0. Output goes to `output`.
bool RunCommand(const std::string& command, std::string* output = nullptr);

bool HaveTool(const std::string& tool);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fresh directory for one test's files under the system temp folder.
std::string MakeTempDir();

// Prints `postscript` with Ghostscript to a PDF that embeds every font, and
// returns the decoded FontFile3 streams found in it (extracted with qpdf).
// Empty when a tool fails.
std::vector<std::string> EmbeddedCffPrograms(const std::string& dir, const std::string& postscript);

} // namespace fontfixtures
