/*
 * Keeps the operator list and the text items of one page, and writes the operators back out as
 * text. Replacements leave the items where they are and record the new sequence in the edit order;
 * the first call of GetTextItems then rearranges the list once. Whether the items still stand as
 * the page showed them is tracked beside it, because the shortcuts by show index depend on that.
 * Item storage can also pass from one stream to the next.
 */
#include "pdf/content/PdfContentStream.h"

#include "pdf/objects/PdfRender.h"

CPdfContentStream::CPdfContentStream(int page) : m_page(page) {}

CPdfContentStream::~CPdfContentStream() = default;

std::unique_ptr<IPdfObject> CPdfContentStream::Clone() const
{
    auto copy = std::make_unique<CPdfContentStream>(m_page);
    copy->m_operators.reserve(m_operators.size());
    for (const auto& op : m_operators)
        copy->m_operators.push_back(op->Copy());
    return copy;
}

std::vector<TextItem>& CPdfContentStream::GetTextItems()
{
    ApplyEditOrder();
    ItemsMayChange(); // the caller may change them
    // The caller can reorder the items through the reference, so item numbers no longer tell which
    // string an item belongs to.
    m_itemsInShowOrder = false;
    return m_textItems;
}

const std::vector<TextItem>& CPdfContentStream::GetTextItems() const
{
    ApplyEditOrder();
    return m_textItems;
}

std::vector<TextItem> CPdfContentStream::ReleaseTextItems()
{
    std::vector<TextItem> items = std::move(m_textItems);
    // Destroys the items but keeps the capacity, which is all the next page needs.
    items.clear();
    m_textItems.clear();
    // Its numbers point into the list just given away.
    m_editOrder.reset();
    m_itemsInShowOrder = false;
    ItemsMayChange();
    return items;
}

void CPdfContentStream::AdoptTextItemStorage(std::vector<TextItem> storage)
{
    storage.clear();
    if (storage.capacity() > m_textItems.capacity())
        m_textItems = std::move(storage);
}

// With items A B C, an inserted D numbered 3 and the order 0, 3, 1, 2, the list becomes A D B C.
// Each number may occur only once, since its item is moved out.
void CPdfContentStream::ApplyEditOrder() const
{
    if (!m_editOrder)
        return;
    m_itemsInShowOrder = false;
    std::vector<TextItem> ordered;
    ordered.reserve(m_editOrder->items.size());
    for (const std::uint32_t index : m_editOrder->items)
        ordered.push_back(std::move(m_textItems[index]));
    m_textItems = std::move(ordered);
    m_editOrder.reset();
}

std::vector<char> CPdfContentStream::TouchedStrings(size_t count) const
{
    std::vector<char> touched(count, 0);
    const auto mark = [&touched](const TextItem& item) {
        if (item.modified && item.showIndex >= 0 && static_cast<size_t>(item.showIndex) < touched.size())
            touched[static_cast<size_t>(item.showIndex)] = 1;
    };
    // Without a pending order, or once the items were rearranged, m_shownItems no longer separates
    // shown items from inserted ones, so the whole list is read.
    if (!m_editOrder || !m_itemsInShowOrder) {
        for (const TextItem& item : m_textItems)
            mark(item);
        return touched;
    }
    // The items a replacement made, and those it emptied, which it marked
    // as removed in the order.
    for (size_t i = m_shownItems; i < m_textItems.size(); ++i)
        mark(m_textItems[i]);
    const std::vector<wchar_t>& chars = m_editOrder->chars;
    for (size_t k = 0; k < chars.size(); ++k) {
        // Numbers from m_shownItems on were marked by the loop above.
        if (chars[k] == TextEditOrder::kRemoved && m_editOrder->items[k] < m_shownItems)
            mark(m_textItems[m_editOrder->items[k]]);
    }
    return touched;
}

CPdfOperator* CPdfContentStream::GetOperator(int index) const
{
    if (index < 0 || index >= GetOperatorCount())
        return nullptr;
    return m_operators[static_cast<size_t>(index)].get();
}

void CPdfContentStream::AddOperator(std::unique_ptr<CPdfOperator> op)
{
    // The loops over the operators dereference each entry unchecked, so a null must not get in.
    if (op)
        m_operators.push_back(std::move(op));
}

int CPdfContentStream::GetMaxRenderingLen() const
{
    const char* const context = "CPdfContentStream::GetMaxRenderingLen()";
    long long bound = 0;
    for (const auto& op : m_operators) {
        // One more for the line feed that AppendRendering writes after each operator.
        bound += static_cast<long long>(op->GetMaxRenderingLen()) + 1;
        CPdfRender::CheckedBound(bound, context);
    }
    return CPdfRender::CheckedBound(bound, context);
}

void CPdfContentStream::Render(char** out, int* length) const
{
    std::string text;
    AppendRendering(text);
    CPdfRender::Output(text, out, length);
}

void CPdfContentStream::AppendRendering(std::string& out) const
{
    out.reserve(out.size() + static_cast<size_t>(GetMaxRenderingLen()));
    // One byte ends each operator's line: a page has thousands of them.
    for (const auto& op : m_operators) {
        op->AppendRendering(out);
        out += '\n';
    }
}
