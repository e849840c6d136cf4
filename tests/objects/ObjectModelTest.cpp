// The editable object model: ownership of contents, key order, string forms.
#include "pdf/objects/PdfObjects.h"
#include "support/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the object model in memory: objects are built, changed and copied, then compared by
// pointer or by rendered text. Pointer equality shows that a container holds the very object it
// was given, while changing the source afterwards shows that a copy was stored. The tests share no
// state, so their order does not matter. This first one uses dynamic_cast to pin which optional
// interfaces each class offers.
TEST(ObjectModel, TypeCodesAndInterfaces)
{
    struct TypeCase {
        std::unique_ptr<IPdfObject> object;
        int code;
        bool cryptable;
        bool isString;
    };
    // The codes are plain numbers, with gaps at 8 and 11, so renumbering the enum fails here.
    TypeCase cases[] = {
        {std::make_unique<CPdfString>(), 0, true, true},
        {std::make_unique<CPdfName>(), 1, false, true},
        {std::make_unique<CPdfArray>(), 2, true, false},
        {std::make_unique<CPdfBoolean>(), 3, false, false},
        {std::make_unique<CPdfNumeric>(), 4, false, false},
        {std::make_unique<CPdfDictionary>(), 5, true, false},
        {std::make_unique<CPdfDictionaryEntry>("K", std::make_unique<CPdfNull>()), 6, false, false},
        {std::make_unique<CPdfStream>(), 7, true, false},
        {std::make_unique<CPdfIndirect>(), 9, true, false},
        {std::make_unique<CPdfIndirectRef>(), 10, false, false},
        {std::make_unique<CPdfNull>(), 12, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(static_cast<int>(c.object->GetType()), c.code);
        EXPECT_EQ(dynamic_cast<IPdfCryptable*>(c.object.get()) != nullptr, c.cryptable);
        EXPECT_EQ(dynamic_cast<IPdfString*>(c.object.get()) != nullptr, c.isString);
        // A dictionary entry, code 6, is the one class in the table that cannot be rendered by
        // itself.
        EXPECT_EQ(dynamic_cast<IPdfRenderable*>(c.object.get()) != nullptr, c.code != 6);
        EXPECT_EQ(c.object->Clone()->GetType(), c.object->GetType());
    }
}

TEST(ObjectModel, NewObjectsHaveTheirDefaults)
{
    EXPECT_TRUE(CPdfBoolean().GetValue());
    EXPECT_TRUE(CPdfNumeric().IsInteger());
    EXPECT_EQ(Rendered(CPdfIndirectRef()), "0 0 R");
    const CPdfStream stream;
    EXPECT_EQ(stream.GetDataLength(), 0);
    EXPECT_FALSE(stream.IsDecoded());
    EXPECT_TRUE(stream.GetCompressOnSave());
    EXPECT_TRUE(CPdfString().IsBytes());
}

// A number holds either an integer or a real. Reading it as the other kind gives 0, so 2.5 reads
// as 0 and not 2, and SetInt(7) leaves no real value behind.
TEST(ObjectModel, NumbersNeverConvertByReading)
{
    CPdfNumeric number(2.5);
    EXPECT_FALSE(number.IsInteger());
    EXPECT_EQ(number.GetInt(), 0);
    number.SetInt(7);
    EXPECT_TRUE(number.IsInteger());
    EXPECT_EQ(number.GetReal(), 0.0);
    EXPECT_EQ(Rendered(number), "7");
}

TEST(ObjectModel, SetAndAddStoreCopiesAttachAndInsertTakeTheObject)
{
    CPdfName name("Before");
    CPdfDictionary dictionary;
    dictionary.Set("K", name);
    CPdfArray array;
    array.Add(name);
    name.SetName("After");
    EXPECT_EQ(Rendered(*dictionary.Lookup("K")), "/Before");
    EXPECT_EQ(Rendered(*array.GetAt(0)), "/Before");
    EXPECT_EQ(array.GetAt(1), nullptr);
    EXPECT_EQ(array.GetAt(-1), nullptr);

    auto attached = std::make_unique<CPdfNumeric>(1);
    // The raw pointer stays usable after the move because the dictionary now owns the same object.
    IPdfObject* const held = attached.get();
    dictionary.Attach("K", std::move(attached));
    EXPECT_EQ(dictionary.Lookup("K"), held);

    // Insert refuses a key that is present and a null value, and keeps the old value; Attach above
    // replaced it. That leaves K and L, hence the count of 2.
    EXPECT_FALSE(dictionary.Insert("K", std::make_unique<CPdfNumeric>(2)));
    EXPECT_EQ(dictionary.Lookup("K"), held);
    EXPECT_TRUE(dictionary.Insert("L", std::make_unique<CPdfNumeric>(3)));
    EXPECT_FALSE(dictionary.Insert("M", nullptr));
    EXPECT_EQ(dictionary.GetCount(), 2);

    dictionary.Remove("K");
    dictionary.Remove("missing");
    EXPECT_EQ(dictionary.Lookup("K"), nullptr);
    EXPECT_EQ(dictionary.GetCount(), 1);
}

// Bytes compare as unsigned: 0xE9 sorts after "b" (0x62), where a signed char would put it first.
// A prefix precedes its longer keys, so "F" comes before "Filter". The seven keys have indexes 0
// to 6, so entry 7 is null.
TEST(ObjectModel, DictionaryKeysAreInByteOrder)
{
    CPdfDictionary dictionary;
    for (const char* key : {"\xE9t\xE9", "b", "FunctionType", "F", "Filter", "a", "B"})
        dictionary.Set(key, CPdfNull());
    std::string order;
    dictionary.ForEach([&order](const std::string& key, IPdfObject&) { order += key + ","; });
    EXPECT_EQ(order, "B,F,Filter,FunctionType,a,b,\xE9t\xE9,");
    EXPECT_EQ(dictionary.GetEntry(1)->GetKey().GetName(), "F");
    EXPECT_EQ(dictionary.GetEntry(7), nullptr);
}

TEST(ObjectModel, EntriesLendTheValueAndClonesOwnIt)
{
    // The clone is declared outside the block so that it outlives the dictionary; it can still
    // render "5" only if it has its own copy of the value.
    std::unique_ptr<IPdfObject> clone;
    {
        CPdfDictionary dictionary;
        dictionary.Set("K", CPdfNumeric(5));
        const auto entry = dictionary.GetEntry(0);
        EXPECT_EQ(entry->GetValue(), dictionary.Lookup("K"));
        clone = entry->Clone();
    }
    const auto& entry = dynamic_cast<const CPdfDictionaryEntry&>(*clone);
    EXPECT_EQ(entry.GetKey().GetName(), "K");
    EXPECT_EQ(Rendered(*entry.GetValue()), "5");
}

TEST(ObjectModel, CopiesAreDeepAndSafeFromSelf)
{
    CPdfDictionary inner;
    inner.Set("N", CPdfNumeric(1));
    CPdfDictionary outer;
    outer.Set("Inner", inner);
    const auto clone = outer.Clone();
    // Changing the nested dictionary through the original must leave the clone at 1, which a
    // shallow copy would not.
    dynamic_cast<CPdfDictionary*>(outer.Lookup("Inner"))->Set("N", CPdfNumeric(2));
    EXPECT_EQ(Rendered(*clone), "<<\r\n/Inner <<\r\n/N 1\r\n>>\r\n>>");

    // Copying a dictionary from its own child replaces it without dangling.
    outer.CopyFrom(*dynamic_cast<CPdfDictionary*>(outer.Lookup("Inner")));
    EXPECT_EQ(Rendered(outer), "<<\r\n/N 2\r\n>>");

    CPdfArray array;
    array.Add(CPdfNumeric(1));
    CPdfArray holder;
    holder.Add(array);
    // The source is an element of the target, so its contents must be taken before the old
    // elements are destroyed. [[1]] becomes [1].
    holder.Assign(*dynamic_cast<CPdfArray*>(holder.GetAt(0)));
    EXPECT_EQ(Rendered(holder), "[ 1]");
}

TEST(ObjectModel, StreamSetDataWritesTheDirectLength)
{
    CPdfStream stream;
    // Length starts as a reference, and SetData must replace it with a direct number; changing an
    // object 9 elsewhere would leave this stream's entry unchanged.
    stream.GetDictionary().Set("Length", CPdfIndirectRef(9, 0));
    stream.SetData("abcd", true);
    EXPECT_TRUE(stream.IsDecoded());
    EXPECT_EQ(Rendered(*stream.GetDictionary().Lookup("Length")), "4");
}

TEST(ObjectModel, StringFormsAndTextView)
{
    // The text view drops the FE FF mark and narrows 00 41 00 42 to "AB", while the length still
    // counts the six stored bytes. A string of just the mark is returned as it is.
    CPdfString utf16("\xFE\xFF\x00\x41\x00\x42", 6);
    EXPECT_STREQ(utf16.GetString(), "AB");
    EXPECT_EQ(utf16.GetLength(), 6);
    CPdfString twoBytes("\xFE\xFF", 2);
    EXPECT_EQ(std::string(twoBytes.GetString()), "\xFE\xFF");

    CPdfString digits;
    // Three digits are kept as written and render unpadded. Conversion pairs them as 41 and 40,
    // which gives "A@".
    digits.SetHexDigits("414", 3);
    EXPECT_FALSE(digits.IsBytes());
    EXPECT_EQ(Rendered(digits), "<414>");
    EXPECT_GE(digits.GetMaxRenderingLen(), 5);
    digits.ToBytes(); // an odd final digit is followed by 0
    EXPECT_TRUE(digits.IsBytes());
    EXPECT_EQ(std::string(digits.GetData(), digits.GetLength()), "A@");

    // Clear must also leave the digit form, or the empty string would still count as hex digits.
    digits.SetHexDigits("4", 1);
    digits.Clear();
    EXPECT_TRUE(digits.IsBytes());
    EXPECT_EQ(digits.GetLength(), 0);
    EXPECT_STREQ(digits.GetString(), "");
}

TEST(ObjectModel, ReferencesAssignBothNumbers)
{
    CPdfIndirectRef ref;
    ref.AssignRef(CPdfIndirectRef(4, 2));
    EXPECT_EQ(ref.GetNumber(), 4);
    EXPECT_EQ(ref.GetGeneration(), 2);
}

} // namespace
