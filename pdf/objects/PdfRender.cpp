/*
 * Supplies the common steps of rendering: checking length bounds, reaching a child's renderable
 * interface and handing out the finished buffer. Containers add up ChildBound results for their
 * size and call AppendChild for the text, and both find the interface through AsRenderable.
 */
#include "pdf/objects/PdfRender.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfObject.h"
#include "pdf/objects/PdfString.h"

#include <climits>
#include <cstring>
#include <memory>

int CPdfRender::CheckedBound(long long bound, const char* context)
{
    if (bound < 0 || bound > INT_MAX)
        throw PdfExcpt(context, "Rendering length exceeds the supported size");
    return static_cast<int>(bound);
}

// The static casts are unchecked, so a class returning one of these type codes must really be that
// class.
static const IPdfRenderable& AsRenderable(const IPdfObject& child, const char* context, const char* message)
{
    // The operands of content operators first, by their type: a page renders
    // thousands of them, and the cross-cast below compares type names.
    switch (child.GetType()) {
    case PdfObjectType::Numeric:
        return static_cast<const CPdfNumeric&>(child);
    case PdfObjectType::Name:
        return static_cast<const CPdfName&>(child);
    case PdfObjectType::String:
        return static_cast<const CPdfString&>(child);
    case PdfObjectType::Array:
        return static_cast<const CPdfArray&>(child);
    default:
        break;
    }
    const auto* renderable = dynamic_cast<const IPdfRenderable*>(&child);
    if (renderable == nullptr)
        throw PdfExcpt(context, message);
    return *renderable;
}

// Returned as long long so that a container can sum many children before CheckedBound tests the
// total.
long long CPdfRender::ChildBound(const IPdfObject& child, const char* context, const char* message)
{
    return AsRenderable(child, context, message).GetMaxRenderingLen();
}

void CPdfRender::AppendChild(std::string& out, const IPdfObject& child, const char* context,
                             const char* message)
{
    AsRenderable(child, context, message).AppendRendering(out);
}

void CPdfRender::Output(const std::string& text, char** out, int* length)
{
    // Empty text still gets a one-byte buffer, while the reported length stays 0.
    auto* buffer = new char[text.size() == 0 ? 1 : text.size()];
    std::memcpy(buffer, text.data(), text.size());
    *out = buffer;
    *length = static_cast<int>(text.size());
}

// A Render() built on AppendRendering(), as in CPdfNumeric, needs its own override of this method,
// or the two would call each other endlessly.
void IPdfRenderable::AppendRendering(std::string& out) const
{
    char* buffer = nullptr;
    int length = 0;
    Render(&buffer, &length);
    // Takes ownership before the append, so the buffer is freed even if that throws.
    const std::unique_ptr<char[]> owned(buffer);
    out.append(owned.get(), static_cast<size_t>(length));
}

std::string IPdfRenderable::RenderToString() const
{
    std::string text;
    AppendRendering(text);
    return text;
}
