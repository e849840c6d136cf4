/*
 * Renders warnings as text and collects distinct ones up to a limit.
 */
#include "pdf/base/PdfWarning.h"

#include <algorithm>
#include <utility>

std::string PdfWarning::Describe() const
{
    const std::string where = location.Describe();
    return where.empty() ? text : text + " (" + where + ")";
}

void CPdfWarningList::Warn(PdfWarning warning)
{
    // A size of 201 means 200 warnings plus the closing notice; at exactly 200 that notice is
    // still due.
    if (m_warnings.size() > kMaxWarnings)
        return;
    if (std::find(m_warnings.begin(), m_warnings.end(), warning) != m_warnings.end())
        return;
    if (m_warnings.size() == kMaxWarnings) {
        m_warnings.push_back({"Further warnings were not recorded", {}});
        return;
    }
    m_warnings.push_back(std::move(warning));
}
