// Editing a loaded document: new objects, a page's own resources, and the
// word to the page data about what changed.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfExcpt.h"

namespace {

// The highest object number a cross-reference table can be asked to hold.
constexpr int kMaxObjectNumber = 8388607;

} // namespace

CPdfIndirectRef CPdfDocument::AddNewObject(std::unique_ptr<IPdfObject> value)
{
    IntegrityCheck();
    const int highest = GetMaxObjectNumber();
    if (highest >= kMaxObjectNumber)
        throw PdfExcpt("CPdfDocument::AddNewObject()", "No object number is left for a new object");
    auto object = std::make_unique<CPdfIndirect>(highest + 1, 0);
    object->SetObject(std::move(value));
    AddObject(std::move(object));
    return CPdfIndirectRef(highest + 1, 0);
}

CPdfDictionary* CPdfDocument::GetOwnResources(CPdfDictionary& page)
{
    if (!page.Lookup("Resources"))
        return nullptr;
    return LookupDictionary(page, "Resources");
}

CPdfDictionary& CPdfDocument::MakeOwnResources(CPdfDictionary& page)
{
    if (CPdfDictionary* own = GetOwnResources(page))
        return *own;
    // Inherited (or missing, or no dictionary): the page takes a copy of what
    // it sees, so that nothing it shares with other pages changes.
    auto copy = std::make_unique<CPdfDictionary>();
    if (const CPdfDictionary* inherited = GetResources(page))
        copy->CopyFrom(*inherited);
    CPdfDictionary& made = *copy;
    page.Attach("Resources", std::move(copy));
    return made;
}

void CPdfDocument::PageChanged(int page)
{
    if (m_pageData)
        m_pageData->PageChanged(page);
}

void CPdfDocument::FontChanged(int objectNumber)
{
    if (m_pageData)
        m_pageData->FontChanged(objectNumber);
}
