#pragma once

#include "app/CmdLine.h"
#include "app/TagField.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTagsmithDoc;

// One -tag/-new pair of the command line.
struct TagPair {
    std::wstring tag;
    std::wstring newValue;
};

// The console front end: brands one PDF or every file of a folder with the
// tag values given on the command line, reporting on the console. With
// "-ttf FILE" each file's tags are set in that TrueType font before they are
// branded ("-font NAME": only the tags now set in the font NAME).
class CCmdLineTagsmith : public CCmdLine {
public:
    explicit CCmdLineTagsmith(std::FILE* out = stdout) : m_out(out) {}

    bool Parse(const wchar_t* const* argv, int argc) override;
    int Run() override;
    void ShowUsage() override;
    void Finish() override;

    // Brands every file of a folder, and of its sub-folders when recursive;
    // true when every file succeeded. Several files are branded at once (see
    // FilesInFlight), each by BrandFile on a thread of its own; each file's
    // lines are printed together, in walk order.
    bool BrandFolder(const std::wstring& folder, bool recursive);
    // Brands one file with its own job controller. Called by a folder walk
    // on several threads at once. An empty output
    // overwrites the input. Prints a line per field whose value needed
    // another font or lost characters; false when the file failed or a value
    // lost characters (the file is written all the same).
    virtual bool BrandFile(const std::wstring& input, const std::wstring& output);

    // The value of each field, in field order: the new value of the first
    // pair whose tag is the field's name, else the field's default. False,
    // with the field's name, when a field has neither.
    static bool MatchFieldValues(const std::vector<TagField>& fields, const std::vector<TagPair>& pairs,
                                 std::vector<std::wstring>& values, std::wstring& missingField);

    int GetExitCode() const { return m_exitCode; }
    const std::wstring& GetFolder() const { return m_folder; }
    bool IsRecursive() const { return m_recursive; }
    const std::wstring& GetPdfFile() const { return m_pdfFile; }
    const std::wstring& GetOutputFile() const { return m_outputFile; }
    const std::vector<TagPair>& GetPairs() const { return m_pairs; }
    const std::optional<std::wstring>& GetTrueTypeFile() const { return m_trueTypeFile; }
    const std::optional<std::wstring>& GetFontName() const { return m_fontName; }

protected:
    void Print(const std::wstring& text) const;
    // The job controller of one file; a test may script its jobs.
    virtual std::unique_ptr<CTagsmithDoc> MakeController() const;

private:
    // A job still running after each full interval prints one progress dot.
    static constexpr std::chrono::milliseconds kPollInterval{500};

    std::FILE* m_out;
    int m_exitCode = 0;
    std::wstring m_folder;
    bool m_recursive = false;
    std::wstring m_pdfFile;
    std::wstring m_outputFile;
    std::vector<TagPair> m_pairs;
    // Given or not: an empty value is a value ("-font ''" names the tags set
    // in a font without a name; "-ttf ''" fails each file as no font).
    std::optional<std::wstring> m_trueTypeFile;
    std::optional<std::wstring> m_fontName;
};
