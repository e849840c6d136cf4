/*
 * Writes a document's cross-reference table as text, putting a line for object 0 ahead of the
 * stored subsections, and works out a size bound from the same data.
 */
#include "pdf/file/PdfXrefTable.h"

#include "pdf/objects/PdfRender.h"

#include <cstdio>
#include <string>

std::unique_ptr<IPdfObject> CPdfXref::Clone() const
{
    return std::make_unique<CPdfXref>(*this);
}

void CPdfXref::AddSubsection(const XrefSubsection& subsection)
{
    m_subsections.push_back(subsection);
}

int CPdfXref::GetMaxRenderingLen() const
{
    long long bound = 6 + 100;
    // An entry takes 20 bytes and a header at most 25 (two signed ints, a space, CR LF), so one
    // subsection of 3 entries gives 106 + 25 + 60 = 191.
    for (const XrefSubsection& subsection : m_subsections)
        bound += 25 + 20LL * static_cast<long long>(subsection.entries.size());
    return CPdfRender::CheckedBound(bound, "CPdfXref::GetMaxRenderingLen()");
}

static void AppendEntries(std::string& text, const XrefSubsection& subsection)
{
    char line[64];
    for (const XrefTableEntry& entry : subsection.entries) {
        // Each line is exactly 20 bytes for offsets and generations in range.
        std::snprintf(line, sizeof line, "%010d %05d %c\r\n", entry.offset, entry.generation, entry.kind);
        text += line;
    }
}

void CPdfXref::Render(char** out, int* length) const
{
    std::string text = "xref\r\n";
    char line[64];
    // A single run of 3 objects from 1 is headed "0 4", counting object 0; in the other branch
    // object 0 gets a header of its own, even when there are no subsections.
    if (m_subsections.size() == 1 && m_subsections.front().first == 1) {
        // Object 0 joins the one run starting at 1.
        std::snprintf(line, sizeof line, "0 %d\r\n0000000000 65535 f\r\n", m_subsections.front().count + 1);
        text += line;
        AppendEntries(text, m_subsections.front());
    } else {
        text += "0 1\r\n0000000000 65535 f\r\n";
        for (const XrefSubsection& subsection : m_subsections) {
            std::snprintf(line, sizeof line, "%d %d\r\n", subsection.first, subsection.count);
            text += line;
            AppendEntries(text, subsection);
        }
    }
    CPdfRender::Output(text, out, length);
}
