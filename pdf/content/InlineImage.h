#pragma once

#include "pdf/content/PdfOperator.h"

#include <string>

// An inline image kept as the raw bytes between "BI" and "EI" (its
// dictionary, "ID" and the image data), so it is written back unchanged.
class CInlineImage : public CPdfOperator {
public:
    CInlineImage() : CPdfOperator("BI") {}
    CInlineImage(const CInlineImage& other) = default;

    // "BI", the data, "EI".
    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;
    std::unique_ptr<CPdfOperator> Copy() const override;

    // Where the inline image whose "BI" ends at `from` ends: the position of
    // its "EI", or -1. The image dictionary (up to "ID") says where the data
    // ends when it can: its /L or /Length, the size of unfiltered samples,
    // the end marker or zlib end of its first filter. Otherwise the first
    // "EI" before white space or the end of the content ends it. Finding the
    // end of zlib data spends `inflateBudget` (shared by a content stream's
    // images, so that a hostile page cannot keep us decoding). `guessed`
    // tells whether the dictionary could have said but its data did not
    // bear it out (damaged data, or a dictionary that does not parse): such
    // an end may be guessed differently once the content around it changes.
    static int FindEnd(const char* buf, int length, int from, size_t& inflateBudget, bool& guessed);

    void SetData(const char* data, int length);
    const char* GetData() const { return m_data.data(); }
    int GetLength() const { return static_cast<int>(m_data.size()); }
    // Whether FindEnd guessed where this image ends.
    bool IsEndGuessed() const { return m_endGuessed; }
    void SetEndGuessed(bool guessed) { m_endGuessed = guessed; }

private:
    std::string m_data;
    bool m_endGuessed = false;
};
