#pragma once

#include <string>

// The AFM metrics a font job converts from the user's TrueType font. A job
// that fails takes back what it wrote: when this object goes without Keep,
// the file is removed, unless it was there before the conversion (then it
// was the user's, and stays, rewritten).
class CConvertedMetrics {
public:
    // Converts the font (ConvertTrueType); raises what that raises, having
    // written nothing.
    explicit CConvertedMetrics(const std::string& trueTypePath);
    ~CConvertedMetrics();
    CConvertedMetrics(const CConvertedMetrics&) = delete;
    CConvertedMetrics& operator=(const CConvertedMetrics&) = delete;

    const std::string& GetPath() const { return m_path; }

    // The job succeeded: the file stays where it is.
    void Keep() { m_keep = true; }
    // The user wants no metrics file left: it goes now, whoever made it.
    void Delete();

private:
    std::string m_path;
    bool m_writtenAnew = false; // no file was at m_path before the conversion
    bool m_keep = false;
};
