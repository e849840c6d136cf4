/*
 * Runs the PDF reader over a corpus of files named in a manifest and checks that each one opens or
 * fails in an orderly way. Every manifest row is opened, its objects are fetched, and the result
 * comes back as an outcome with a reason. A "rewrite" row must open, unless its exact refusal is
 * listed as intended; other rows may also be refused or want a password. Faults are gathered
 * across the whole run and checked once at the end, so one bad file does not hide the rest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"

namespace {

struct ManifestRow {
    std::string file;
    std::string expectation; // "rewrite" or "no-crash"
};

// Takes the first and fifth tab-separated fields. Shorter rows are dropped, and so is one whose
// fifth field is empty and last, because getline yields no field after a closing tab. A manifest
// that cannot be read gives no rows.
std::vector<ManifestRow> ReadManifest(const std::string& path)
{
    std::vector<ManifestRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 5)
            rows.push_back({fields[0], fields[4]});
    }
    return rows;
}

// Files qpdf reads but that this reader refuses by design, with the error
// it gives them (none at present).
const std::map<std::string, std::string> kRefusedByDesign = {};

enum class Outcome { Opened, WrongPassword, Refused, Unexpected };

// Opens the file and fetches every object in use. Any PdfExcpt is a clean
// refusal; anything else thrown is a fault.
Outcome OpenAndFetchAll(const std::string& path, std::string& reason)
{
    try {
        CPdfFile file;
        // A password that does not fit is reported by a false return, not by an exception.
        if (!file.Open(path)) {
            reason = "wrong password";
            return Outcome::WrongPassword;
        }
        CPdfXRef& xref = *file.GetXRef();
        for (int number = 0; number < xref.GetSize(); ++number) {
            const XRefEntry& entry = xref.GetEntry(number);
            if (entry.kind == 0)
                continue;
            CPdfObject2 object;
            // Only entries of kind 1 pass on their own generation; the other kinds in use are
            // fetched with 0.
            xref.Fetch(number, entry.kind == 1 ? entry.generation : 0, object);
            int length = 0;
            // The result is not looked at; the call is there to see whether it throws.
            file.GetRawObject(number, length);
        }
        return Outcome::Opened;
    } catch (const PdfExcpt& e) {
        reason = e.what();
        return Outcome::Refused;
    } catch (const std::exception& e) {
        reason = std::string("unexpected exception: ") + e.what();
        return Outcome::Unexpected;
    }
}

} // namespace

TEST(PdfFileConformance, QpdfCorpus)
{
    const std::string folder = std::string(TAGSMITH_SHARED_DIR) + "/corpus/qpdf";
    const std::vector<ManifestRow> rows = ReadManifest(folder + "/manifest.tsv");
    if (rows.empty())
        GTEST_SKIP() << "no corpus at " << folder;

    const auto started = std::chrono::steady_clock::now();
    int opened = 0;
    int wrongPassword = 0;
    // Keyed by the error text, so files refused for the same reason are counted together.
    std::map<std::string, int> refusals;
    std::vector<std::string> faults;
    for (const ManifestRow& row : rows) {
        std::string reason;
        const Outcome outcome = OpenAndFetchAll(folder + "/" + row.file, reason);
        switch (outcome) {
        case Outcome::Opened:
            ++opened;
            break;
        case Outcome::WrongPassword:
            ++wrongPassword;
            break;
        case Outcome::Refused:
            ++refusals[reason];
            break;
        case Outcome::Unexpected:
            faults.push_back(row.file + ": " + reason);
            break;
        }
        // An outcome already counted above can still be a fault here: a wrong password or a
        // refusal is fine for "no-crash" but not for "rewrite".
        if (row.expectation == "rewrite" && outcome != Outcome::Opened) {
            const auto byDesign = kRefusedByDesign.find(row.file);
            // The reason must match as well as the name, so a listed file that starts to fail
            // differently is a fault again.
            if (byDesign == kRefusedByDesign.end() || byDesign->second != reason)
                faults.push_back(row.file + " (rewrite): " + reason);
            else
                std::cout << "  refused by design: " << row.file << ": " << reason << "\n";
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The last count is what remains: 100 files with 90 opened and 3 wrong passwords leave 7.
    std::cout << "qpdf corpus: " << rows.size() << " files, " << opened << " opened, " << wrongPassword
              << " wrong password, " << (rows.size() - opened - wrongPassword) << " refused or failed, in "
              << seconds << " s\n";
    for (const auto& [reason, count] : refusals)
        std::cout << "  refused " << count << "x: " << reason << "\n";
    for (const std::string& fault : faults)
        std::cout << "  FAULT " << fault << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " files did not meet their expectation";
}
