/*
 * Answers a text item's font names by asking its font, with empty views when there is none, and
 * bounds the item's size.
 */
#include "pdf/content/TextItem.h"

#include "pdf/content/ContentFontAccess.h"

std::string_view TextItem::FontResourceName() const
{
    return font ? std::string_view(ContentFontAccess::GetTag(*font)) : std::string_view();
}

std::string_view TextItem::FontName() const
{
    return font ? std::string_view(ContentFontAccess::GetName(*font)) : std::string_view();
}
static_assert(sizeof(TextItem) <= 88, "a book page holds thousands of text items: keep them small");
