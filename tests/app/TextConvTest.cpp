#include "app/platform/TextConv.h"

#include <gtest/gtest.h>

TEST(TextConv, Utf8RoundTripsTextAndArbitraryBytes)
{
    EXPECT_EQ(Utf8ToWide("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84"), L"Café € \U0001F4C4");
    EXPECT_EQ(WideToUtf8(L"Café € \U0001F4C4"), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x84");

    // Names that are not UTF-8 (Latin-1, cut sequences, overlong forms,
    // encoded surrogates) must come back byte for byte, or files named so
    // could never be opened again.
    for (const std::string& bytes :
         {std::string("caf\xE9.pdf"), std::string("\xE2\x82"), std::string("\xC0\xAF"),
          std::string("\xED\xA0\x80"), std::string("a\0b", 3), std::string("\xFF\xFE")}) {
        EXPECT_EQ(WideToUtf8(Utf8ToWide(bytes)), bytes);
    }
}

TEST(TextConv, PdfBytesGoThroughWindows1252OneByteEach)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::wstring wide = PdfBytesToWide(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0x80], L'\u20AC');
    EXPECT_EQ(wide[0x8A], L'\u0160');
    EXPECT_EQ(wide[0x93], L'\u201C');
    EXPECT_EQ(wide[0x81], L'\u0081'); // a code the code page leaves open
    EXPECT_EQ(wide[0xE9], L'é');
    EXPECT_EQ(WideToPdfBytes(wide), all);

    EXPECT_EQ(WideToPdfBytes(L"€ – Ā\U0001F4C4"), "\x80 \x96 ??");
}
