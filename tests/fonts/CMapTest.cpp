#include <gtest/gtest.h>

#include "pdf/base/PdfExcpt.h"
#include "pdf/fonts/CMap.h"
#include "pdf/fonts/PdfFontGlobals.h"

namespace {

TEST(CMap, IdentityCMapsAndTheirWritingMode)
{
    struct Case {
        const char* name;
        int wMode;
    };
    for (const Case& c : {Case{"Identity", 0}, Case{"Identity-H", 0}, Case{"Identity-V", 1}}) {
        CMap* cmap = CMap::parse("Adobe-Identity", c.name);
        EXPECT_EQ(cmap->GetWMode(), c.wMode) << c.name;
        EXPECT_EQ(cmap->GetCMapName(), c.name);
        EXPECT_EQ(cmap->GetCollection(), "Adobe-Identity");
        EXPECT_EQ(cmap->GetRefCount(), 1);
        cmap->Release();
    }
}

TEST(CMap, OtherNamesRaiseTheCMapError)
{
    try {
        CMap::parse("Adobe-Japan1", "90ms-RKSJ-H");
        FAIL() << "no error";
    } catch (const PdfExcpt& e) {
        EXPECT_EQ(e.GetContext(), "CMap::parse");
        EXPECT_EQ(e.GetMessage(), "Couldn't find '90ms-RKSJ-H' CMap file for 'Adobe-Japan1' collection");
    }
    EXPECT_THROW(CPdfFontGlobals::FindCMap("Adobe-Identity", "identity-h"), PdfExcpt);
}

TEST(CMapCache, KeepsTheFourMostRecentlyUsed)
{
    // Collections unique to this test, so other tests' entries do not matter.
    CMap* first = CPdfFontGlobals::FindCMap("Test-One", "Identity-H");
    EXPECT_EQ(first->GetRefCount(), 2); // the cache's and ours
    CMap* again = CPdfFontGlobals::FindCMap("Test-One", "Identity-H");
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetRefCount(), 3);
    again->Release();

    // Three more CMaps push it to the last slot; a hit there brings it back.
    CMap* others[3];
    const char* collections[3] = {"Test-Two", "Test-Three", "Test-Four"};
    for (int i = 0; i < 3; ++i) {
        others[i] = CPdfFontGlobals::FindCMap(collections[i], "Identity-V");
        EXPECT_EQ(others[i]->GetWMode(), 1);
    }
    EXPECT_EQ(CPdfFontGlobals::FindCMap("Test-One", "Identity-H"), first);
    first->Release();

    // Now "Test-Two" is oldest: a fifth CMap evicts it, dropping the cache's reference.
    EXPECT_EQ(others[0]->GetRefCount(), 2);
    CMap* fifth = CPdfFontGlobals::FindCMap("Test-Five", "Identity");
    EXPECT_EQ(others[0]->GetRefCount(), 1);
    CMap* reloaded = CPdfFontGlobals::FindCMap("Test-Two", "Identity-V");
    EXPECT_NE(reloaded, others[0]);
    // A failed lookup leaves the cache alone.
    EXPECT_THROW(CPdfFontGlobals::FindCMap("Test-Two", "UniJIS-UCS2-H"), PdfExcpt);
    EXPECT_EQ(CPdfFontGlobals::FindCMap("Test-Two", "Identity-V"), reloaded);
    reloaded->Release();

    for (CMap* cmap : {first, others[0], others[1], others[2], fifth, reloaded}) {
        cmap->Release();
    }
}

} // namespace
