/*
 * Runs shell commands, qpdf above all, and writes and reads the files they work on. WriteSamplePdf
 * builds a plain PDF in memory, MakeEncryptedCopy has qpdf turn an input file into an encrypted
 * one, and the query functions parse or pass on what qpdf prints about a file. Commands go through
 * RunCommand, which keeps standard output and the exit status, and file names and passwords go
 * through ShellQuote first. Calls share no state except the files on disk.
 */
#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 65536> buffer;
    std::size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // The length is passed so that zero bytes in binary stream data do not cut the output
        // short.
        result.output.append(buffer.data(), got);
    }
    // pclose waits for the command and returns a wait status, which still has to be unpacked. If
    // pclose fails or a signal ended the shell, there is no exit code and the result is -1.
    const int status = pclose(pipe);
    result.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

// Inside single quotes the shell treats no character as special except the quote itself, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty argument becomes '' and so keeps its place on the command line.
std::string ShellQuote(const std::string& argument)
{
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tagsmith-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be writable and holds the real
    // path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    return pattern;
}

ScopedTempDir::ScopedTempDir() : m_path(MakeTempDir()) {}

ScopedTempDir::~ScopedTempDir()
{
    // With an error_code, remove_all reports file system errors without throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open ignores the write and stays failed, so this check covers
    // opening too.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string WriteSamplePdf(const std::string& path)
{
    const std::string content = "BT /F1 24 Tf 72 700 Td (Hello -8-Your Name-8- \\(escaped\\)) Tj ET\n"
                                "BT /F1 12 Tf 72 650 Td <48657820737472696e67> Tj ET\n";
    // Element i becomes object i + 1, and references such as "4 0 R", here and in the trailer, are
    // written by hand. Inserting or moving an element means renumbering them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 640 300 670] /Border [0 0 0] "
        "/A << /S /URI /URI (http://example.com/{--Website--}?a=1) >> >>",
        "<< /Title (Sample \\(with parentheses\\) and \\\\ backslash) /Author <FEFF00410042> "
        "/Keywords [(one) (two) <74687265 65>] >>",
    };
    // The bytes above 127 in the second line are the usual hint to other programs that the file is
    // binary.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at the first digit of its
        // number; object 1 starts at byte 15, right after the header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // A classic xref entry must be exactly 20 bytes, which is why a space stands before the
        // newline: "0000000015 00000 n " plus the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // /Size is one more than the highest object number, as entry 0 counts too: 8 for the seven
    // objects.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    WriteFileBytes(path, pdf);
    return path;
}

bool MakeEncryptedCopy(const std::string& input, const std::string& output, const EncryptionOptions& options)
{
    // qpdf reads the options between the key length and "--" as encryption options, so the AES, V4
    // and metadata switches must come before it. Newer qpdf versions refuse weak ciphers such as
    // RC4 without --allow-weak-crypto.
    std::string command = "qpdf --allow-weak-crypto --encrypt " + ShellQuote(options.userPassword) + " " +
                          ShellQuote(options.ownerPassword) + " " + std::to_string(options.keyBits);
    if (options.useAes) {
        command += " --use-aes=y";
    }
    if (options.forceV4) {
        command += " --force-V4";
    }
    if (options.cleartextMetadata) {
        command += " --cleartext-metadata";
    }
    // A fixed ID and AES IV make the same bytes every run, so a test meets
    // the same encrypted data each time it runs.
    command += " -- --static-id --static-aes-iv";
    // These follow the "--", so they can only be general qpdf options, not encryption ones.
    for (const std::string& argument : options.extraArguments) {
        command += " " + ShellQuote(argument);
    }
    // Error output is merged in so that the failure message below can show what qpdf complained
    // about.
    command += " " + ShellQuote(input) + " " + ShellQuote(output) + " 2>&1";
    const CommandResult result = RunCommand(command);
    // 3 means warnings only; the file is written.
    const bool ok = result.exitCode == 0 || result.exitCode == 3;
    EXPECT_TRUE(ok) << command << "\n" << result.output;
    return ok;
}

namespace {

// Returns the option with its leading space, or nothing for an empty password, so callers can
// append it directly after "qpdf".
std::string PasswordArgument(const std::string& password)
{
    return password.empty() ? std::string() : " --password=" + ShellQuote(password);
}

} // namespace

CommandResult QpdfShowObject(const std::string& file, int number, bool filteredStreamData,
                             const std::string& password, int generation)
{
    std::string command = "qpdf" + PasswordArgument(password) + " --show-object=" + std::to_string(number) +
                          "," + std::to_string(generation);
    if (filteredStreamData) {
        command += " --filtered-stream-data";
    }
    return RunCommand(command + " " + ShellQuote(file));
}

CommandResult QpdfShowRawStream(const std::string& file, int number, const std::string& password,
                                int generation)
{
    return RunCommand("qpdf" + PasswordArgument(password) + " --show-object=" + std::to_string(number) + "," +
                      std::to_string(generation) + " --raw-stream-data " + ShellQuote(file));
}

std::string QpdfEncryptionKeyHex(const std::string& file, const std::string& password)
{
    const CommandResult result =
        RunCommand("qpdf" + PasswordArgument(password) + " --show-encryption-key --show-encryption " +
                   ShellQuote(file) + " 2>/dev/null");
    const std::string marker = "Encryption key = ";
    const std::size_t at = result.output.find(marker);
    if ((result.exitCode != 0 && result.exitCode != 3) || at == std::string::npos) { // 3: warnings only
        return "";
    }
    const std::size_t start = at + marker.size();
    // The key runs to the end of its line. If no newline follows, find gives npos and substr
    // simply takes the rest.
    return result.output.substr(start, result.output.find('\n', start) - start);
}

std::vector<XrefEntry> QpdfXref(const std::string& file, const std::string& password)
{
    // Lines look like "4/0: uncompressed; offset = 1234" or
    // "9/0: compressed; stream = 12, offset = 3".
    const CommandResult result =
        RunCommand("qpdf" + PasswordArgument(password) + " --show-xref " + ShellQuote(file));
    std::vector<XrefEntry> entries;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        XrefEntry entry;
        char kind[32] = {};
        long long value = 0;
        // The skipped word is "offset" or "stream", so the number after it is a file offset or an
        // object stream's number. "9/0: compressed; stream = 12, offset = 3" gives number 9, kind
        // 2 and offset 12; the position inside the stream is dropped. Lines that do not yield all
        // four values are passed over.
        if (std::sscanf(line.c_str(), "%d/%d: %31[a-z]; %*[a-z] = %lld", &entry.number, &entry.generation,
                        kind, &value) == 4) {
            entry.kind = std::string(kind) == "compressed" ? 2 : 1;
            entry.offset = value;
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string ToHex(const unsigned char* data, std::size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        // High half first, so that 0x0f gives "0f"; unsigned bytes keep the index within 0 to 15.
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 15];
    }
    return hex;
}
