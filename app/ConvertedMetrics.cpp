#include "app/ConvertedMetrics.h"

#include "app/platform/XdgFolders.h"
#include "pdf/fonts/TrueTypeConverter.h"

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Where ConvertTrueType writes: beside the font with the suffix ".afm", or,
// when that folder takes no new file, the same name in the cache folder.
// Asked before the conversion, so that what was there already is known.
std::vector<fs::path> MetricsPlaces(const std::string& trueTypePath)
{
    const fs::path font(trueTypePath);
    fs::path beside = font;
    beside.replace_extension(".afm");
    if (beside == font)
        beside += ".afm";
    std::vector<fs::path> places = {beside};
    if (const fs::path cache = UserCacheFolder(); !cache.empty())
        places.push_back(cache / "tagsmith" / beside.filename());
    return places;
}

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

CConvertedMetrics::CConvertedMetrics(const std::string& trueTypePath)
{
    std::vector<fs::path> absent;
    for (const fs::path& place : MetricsPlaces(trueTypePath)) {
        if (!Exists(place))
            absent.push_back(place);
    }
    m_path = ConvertTrueType(trueTypePath);
    // A path outside the places known counts as found there: only a file
    // this job is sure to have made is ever taken back.
    for (const fs::path& place : absent) {
        if (place == fs::path(m_path))
            m_writtenAnew = true;
    }
}

CConvertedMetrics::~CConvertedMetrics()
{
    if (m_keep || !m_writtenAnew)
        return;
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

void CConvertedMetrics::Delete()
{
    std::error_code ignored;
    fs::remove(m_path, ignored);
    m_writtenAnew = false;
}
