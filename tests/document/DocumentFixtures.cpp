/*
 * Builds small PDF files as strings. OnePageBodies lists object bodies whose position fixes their
 * number, so a test can replace or append entries before MakePdf joins them. MakePdf notes the
 * string's length before it appends each object and writes those lengths as the table's offsets.
 */
#include "DocumentFixtures.h"

#include <cstdio>

std::string MakePdf(const std::vector<std::string>& bodies, const std::string& trailer)
{
    std::string pdf = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Zero can mark a free number because the header fills the first 15 bytes, so no object
        // starts there.
        offsets.push_back(bodies[i].empty() ? 0 : pdf.size());
        if (!bodies[i].empty())
            pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Both forms give exactly 20 bytes, the fixed size of a table entry.
        std::snprintf(line, sizeof line, offset ? "%010zu 00000 n \n" : "%010zu 00000 f \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::vector<std::string> OnePageBodies(const std::string& text, const std::string& pageExtra,
                                       const std::vector<std::string>& more, const std::string& pagesExtra)
{
    // The closing LF is counted in /Length and also puts endstream on its own line.
    const std::string content = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET\n";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pagesExtra + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> " +
            pageExtra + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    bodies.insert(bodies.end(), more.begin(), more.end());
    return bodies;
}
