#pragma once

#include "pdf/base/PdfExcpt.h"

#include <string>
#include <vector>

// Damage the reader got over without failing: fixed English text and where
// it was met.
struct PdfWarning {
    std::string text;
    PdfLocation location;

    // "text (object 12 0, offset 4711)", or the text alone.
    std::string Describe() const;

    bool operator==(const PdfWarning&) const = default;
};

// Where the lower layers report absorbed damage. They hold one of these (or
// reach it through what they already hold), never the document itself.
class IPdfWarningSink {
public:
    virtual void Warn(PdfWarning warning) = 0;

protected:
    ~IPdfWarningSink() = default;
};

// The warnings of one document. The same damage met twice (an object
// fetched again and again) is kept once, and a hostile file cannot grow the
// list without bound.
class CPdfWarningList final : public IPdfWarningSink {
public:
    static constexpr size_t kMaxWarnings = 200;

    void Warn(PdfWarning warning) override;
    void Clear() { m_warnings.clear(); }
    const std::vector<PdfWarning>& Get() const { return m_warnings; }

private:
    std::vector<PdfWarning> m_warnings;
};
