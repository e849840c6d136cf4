#include "app/ConvertedMetrics.h"
#include "AppTestSupport.h"
#include "pdf/base/PdfExcpt.h"

#include "support/QpdfFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

// A failed font job takes back the metrics file it made, never one that was
// there before it.
TEST(ConvertedMetrics, AFileMadeAnewGoesUnlessKeptAFileFoundThereStays)
{
    ScratchFolder scratch;
    const EnvironmentOverride cache("XDG_CACHE_HOME", (scratch.Path() / "cache").string());
    const std::string font = (scratch.Path() / "Sans.ttf").string();
    fs::copy_file(kDejaVuSans, font);
    const std::string afm = (scratch.Path() / "Sans.afm").string();

    {
        CConvertedMetrics metrics(font);
        EXPECT_EQ(metrics.GetPath(), afm);
        EXPECT_TRUE(fs::exists(afm));
    }
    EXPECT_FALSE(fs::exists(afm)) << "a failed job leaves the file it made";

    {
        CConvertedMetrics metrics(font);
        metrics.Keep();
    }
    ASSERT_TRUE(fs::exists(afm));
    WriteFileBytes(afm, "the user's own\n");
    {
        CConvertedMetrics metrics(font); // rewritten whole, and not taken back
    }
    ASSERT_TRUE(fs::exists(afm));
    EXPECT_NE(ReadFileBytes(afm), "the user's own\n");

    {
        CConvertedMetrics metrics(font);
        metrics.Delete(); // asked for: it goes, made anew or not
        EXPECT_FALSE(fs::exists(afm));
    }
    EXPECT_FALSE(fs::exists(afm));
    EXPECT_THROW(CConvertedMetrics((scratch.Path() / "missing.ttf").string()), PdfExcpt);
    EXPECT_FALSE(fs::exists(scratch.Path() / "cache"));
}
