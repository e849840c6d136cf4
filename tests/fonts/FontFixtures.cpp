/*
 * Builds small CFF font programs byte by byte and obtains real ones by running outside tools.
 * BuildCff sizes the parts first, because the Top DICT near the front holds the offsets of parts
 * behind it, and then joins them in the same order. EmbeddedCffPrograms goes through files in the
 * given directory: PostScript in, a PDF from Ghostscript, then a plain-text rewrite from qpdf that
 * can be searched for font streams.
 */
#include "FontFixtures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fontfixtures {

namespace {

void PutU16(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// An INDEX with two-byte offsets.
std::vector<uint8_t> Index(const std::vector<std::string>& entries)
{
    std::vector<uint8_t> out;
    PutU16(out, static_cast<int>(entries.size()));
    // An empty INDEX is its two count bytes alone, with no offset size and no offsets.
    if (entries.empty()) {
        return out;
    }
    out.push_back(2);
    // Offsets start at 1 and there is one more than there are entries, the last marking the end.
    // The single entry "TestFont" gives offsets 1 and 9, and 2 + 1 + 4 + 8 = 15 bytes in all.
    int offset = 1;
    PutU16(out, offset);
    for (const std::string& entry : entries) {
        offset += static_cast<int>(entry.size());
        PutU16(out, offset);
    }
    for (const std::string& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

// An integer operand in the fixed five-byte form, so offsets can be filled
// in without changing the DICT's size.
void PutInt32(std::string& dict, int value)
{
    dict.push_back(29);
    for (int shift = 24; shift >= 0; shift -= 8) {
        dict.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

} // namespace

std::vector<uint8_t> BuildCff(const CffLayout& layout)
{
    const std::vector<uint8_t> nameIndex = Index({layout.name});
    const std::vector<uint8_t> stringIndex = Index(layout.strings);
    const std::vector<uint8_t> gsubrIndex = Index({});
    const std::vector<uint8_t> charStrings = Index(std::vector<std::string>(layout.numGlyphs, "\x0e"));
    // Three five-byte operands with a one-byte operator each make 18. The string built in top must
    // have exactly this size, or the offsets below point to the wrong places.
    const size_t topDictSize = 3 * 6 + (layout.cidKeyed ? 5 : 0);
    const size_t topIndexSize = 2 + 1 + 2 * 2 + topDictSize;

    // For a default layout this is 4 + 15 + 25 + 2 + 2 = 48. Four one-byte charstrings make an
    // INDEX of 17 bytes, so charsetPos is 65.
    const size_t charStringsPos =
        4 + nameIndex.size() + topIndexSize + stringIndex.size() + gsubrIndex.size();
    const size_t charsetPos = charStringsPos + charStrings.size();
    const size_t encodingPos = charsetPos + layout.charset.size();

    std::string top;
    if (layout.cidKeyed) {
        top = "\x8b\x8b\x8b\x0c\x1e"; // 0 0 0 ROS
    }
    PutInt32(top, layout.charset.empty() ? layout.predefinedCharset : static_cast<int>(charsetPos));
    top.push_back(15);
    PutInt32(top, layout.encoding.empty() ? layout.predefinedEncoding : static_cast<int>(encodingPos));
    top.push_back(16);
    PutInt32(top, static_cast<int>(charStringsPos));
    top.push_back(17);

    // Header: version 1.0, header size 4, offset size 2.
    std::vector<uint8_t> out = {1, 0, 4, 2};
    // The offsets were computed without this byte and so count from the header: offset 48 is then
    // index 49 of the result.
    if (layout.strayByte) {
        out.insert(out.begin(), 0x25);
    }
    out.insert(out.end(), nameIndex.begin(), nameIndex.end());
    std::vector<uint8_t> topIndex = Index({top});
    out.insert(out.end(), topIndex.begin(), topIndex.end());
    out.insert(out.end(), stringIndex.begin(), stringIndex.end());
    out.insert(out.end(), gsubrIndex.begin(), gsubrIndex.end());
    out.insert(out.end(), charStrings.begin(), charStrings.end());
    out.insert(out.end(), layout.charset.begin(), layout.charset.end());
    out.insert(out.end(), layout.encoding.begin(), layout.encoding.end());
    return out;
}

bool RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return false;
    }
    std::string text;
    std::array<char, 4096> buffer;
    size_t got;
    // Read to the end before pclose, so that a command with much output is not cut off.
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        text.append(buffer.data(), got);
    }
    int status = pclose(pipe);
    if (output) {
        *output = std::move(text);
    }
    // A wait status is 0 only for a normal exit with code 0; a signal or a failed pclose gives
    // false too.
    return status == 0;
}

bool HaveTool(const std::string& tool)
{
    return RunCommand("command -v " + tool + " >/dev/null");
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tagsmith-fonts-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    return pattern;
}

std::vector<std::string> EmbeddedCffPrograms(const std::string& dir, const std::string& postscript)
{
    const std::string ps = dir + "/in.ps", pdf = dir + "/out.pdf", qdf = dir + "/out.qdf";
    WriteFileBytes(ps, postscript);
    // NeverEmbed [] makes Ghostscript embed the standard 14 fonts too.
    if (!RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dEmbedAllFonts=true -sOutputFile=" +
                    pdf + " -c '<</NeverEmbed [ ]>> setdistillerparams' -f " + ps) ||
        !RunCommand("qpdf --qdf --object-streams=disable " + pdf + " " + qdf)) {
        return {};
    }
    std::vector<std::string> programs;
    const std::string text = ReadFileBytes(qdf);
    const std::regex fontFile("/FontFile3 ([0-9]+) 0 R");
    for (std::sregex_iterator it(text.begin(), text.end(), fontFile), end; it != end; ++it) {
        std::string program;
        // The object number was read from the qdf file, so the stream must be fetched from that
        // file too.
        if (!RunCommand("qpdf --show-object=" + (*it)[1].str() + " --filtered-stream-data " + qdf,
                        &program)) {
            return {};
        }
        programs.push_back(std::move(program));
    }
    return programs;
}

} // namespace fontfixtures
