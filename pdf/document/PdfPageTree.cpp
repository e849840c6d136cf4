// The page tree: built once at load, walked to find pages.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/objects/PdfName.h"

#include <functional>

namespace {

const char* const kTreeContext = "Page tree processing";
const char* const kSearchContext = "Page search";

// Real trees are a few levels deep; deeper ones are hostile and would
// exhaust the stack.
constexpr int kMaxTreeDepth = 256;
// Longest /Parent chain GetResources climbs.
constexpr int kMaxParentHops = 256;

// A real value is cut toward zero, so 90.7 gives 90. The number is otherwise passed on as written:
// -90 stays -90 and 450 stays 450.
int RotationOf(const CPdfNumeric& rotate)
{
    return rotate.IsInteger() ? rotate.GetInt() : static_cast<int>(rotate.GetReal());
}

} // namespace

// Throws PdfExcpt when the catalog, the /Pages entry or a node is unusable. The old tree and the
// page list go first, because the list holds plain pointers into dictionaries; after a throw the
// tree is null and FlattenPages finds no pages.
void CPdfDocument::BuildPageTree()
{
    m_pageTree.reset();
    m_pageLeaves.clear();
    m_pagesFlattened = false;

    IPdfObject* catalog = FollowReferences(ResolveReference(m_rootRef));
    if (!catalog || catalog->GetType() != PdfObjectType::Dictionary)
        throw PdfExcpt(kTreeContext, "Catalog object error");
    const IPdfObject* pagesValue = static_cast<CPdfDictionary*>(catalog)->Lookup("Pages");
    // The root must be an indirect reference: its node stores that reference, and its object
    // number starts the loop check.
    if (!pagesValue || pagesValue->GetType() != PdfObjectType::IndirectRef)
        throw PdfExcpt(kTreeContext, "Catalog object error");
    const auto& pagesRef = static_cast<const CPdfIndirectRef&>(*pagesValue);
    IPdfObject* pages = FollowReferences(ResolveReference(pagesRef));
    if (!pages || pages->GetType() != PdfObjectType::Dictionary)
        throw PdfExcpt(kTreeContext, "Catalog object error");

    auto root = std::make_unique<CPdfPageTreeNode>(static_cast<CPdfDictionary*>(pages), pagesRef);
    // With the root's own number in the set, a kid that points back to the root is caught. The
    // count starts at 1 because the root is a node too.
    std::set<int> ancestors{pagesRef.GetNumber()};
    int nodeCount = 1;
    ProcessPageTreeNode(*root, 0, 0, ancestors, nodeCount);
    m_pageTree = std::move(root);
}

// Works in two passes: all kids of a node are checked and added first, then each is descended
// into. A bad kid therefore throws before its siblings' subtrees are read.
void CPdfDocument::ProcessPageTreeNode(CPdfPageTreeNode& node, int inheritedRotation, int depth,
                                       std::set<int>& ancestors, int& nodeCount)
{
    CPdfDictionary& dictionary = *node.GetDictionary();
    const IPdfObject* type = FollowReferences(dictionary.Lookup("Type"));
    if (!type || type->GetType() != PdfObjectType::Name)
        throw PdfExcpt(kTreeContext, "Type value is not a name");

    const CPdfNumeric* rotate = LookupNumeric(dictionary, "Rotate");
    // A node's own /Rotate replaces the inherited one, it is not added to it. Under a parent with
    // 90, a kid without the entry gets 90 and a kid with /Rotate 0 gets 0.
    node.SetRotation(rotate ? RotationOf(*rotate) : inheritedRotation);

    if (static_cast<const CPdfName*>(type)->GetName() != "Pages")
        return; // leaves are checked when pages are walked
    // The root has depth 0, so Pages nodes down to depth 255 are expanded and one at 256 throws. A
    // leaf at 256 has already returned above.
    if (depth >= kMaxTreeDepth)
        throw PdfExcpt(kTreeContext, "Page tree is nested too deeply");

    const CPdfArray* kids = LookupArray(dictionary, "Kids");
    if (!kids)
        throw PdfExcpt(kTreeContext, "Invalid kids record");
    // A tree that names the same nodes over and over grows without end even
    // without a loop; a real one has no more nodes than objects.
    const int maxNodes = 2 * GetObjectCount() + 1024;
    for (int i = 0; i < kids->GetCount(); ++i) {
        const IPdfObject* kid = kids->GetAt(i);
        if (!kid || kid->GetType() != PdfObjectType::IndirectRef)
            throw PdfExcpt(kTreeContext, "Bad kid reference encountered");
        const auto& kidRef = static_cast<const CPdfIndirectRef&>(*kid);
        IPdfObject* kidValue = FollowReferences(ResolveReference(kidRef));
        if (!kidValue || kidValue->GetType() != PdfObjectType::Dictionary)
            throw PdfExcpt(kTreeContext, "Bad kid encountered");
        // The set holds just the path from the root to this node. A page listed twice is therefore
        // accepted and becomes two pages; what fails is a node found below itself.
        if (ancestors.count(kidRef.GetNumber()) != 0)
            throw PdfExcpt(kTreeContext, "Page tree loop encountered");
        // The counter is shared by the whole recursion. With 500 objects the limit is 2 * 500 +
        // 1024 = 2024 nodes, root included, and the next one throws.
        if (++nodeCount > maxNodes)
            throw PdfExcpt(kTreeContext, "Page tree is too large");
        node.AddChild(static_cast<CPdfDictionary*>(kidValue), kidRef);
    }
    for (const std::unique_ptr<CPdfPageTreeNode>& child : node.GetChildren()) {
        const int number = child->GetReference().GetNumber();
        ancestors.insert(number);
        ProcessPageTreeNode(*child, node.GetRotation(), depth + 1, ancestors, nodeCount);
        // Taking the number out again lets a later sibling branch name the same node. A throw
        // skips this, which does no harm as the set belongs to the BuildPageTree call that fails
        // with it.
        ancestors.erase(number);
    }
}

// Walks the whole tree once, in page order. The walk stops at the first bad
// node; pages before it stay reachable, asking for a page beyond it raises
// the error the walk met, as a walk to that page would have.
void CPdfDocument::FlattenPages()
{
    m_pageLeaves.clear();
    m_pageWalkFailed = false;
    // Set before the walk, so that a failed walk also counts as done: its error is kept and
    // GetPage does not walk again on each call.
    m_pagesFlattened = true;
    if (!m_pageTree)
        return;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const CPdfPageTreeNode&)> walk = [&](const CPdfPageTreeNode& node) {
        const IPdfObject* type = FollowReferences(node.GetDictionary()->Lookup("Type"));
        if (!type || type->GetType() != PdfObjectType::Name)
            throw PdfExcpt(kSearchContext, "Type entry error");
        const std::string& name = static_cast<const CPdfName*>(type)->GetName();
        if (name == "Pages") {
            for (const std::unique_ptr<CPdfPageTreeNode>& child : node.GetChildren())
                walk(*child);
        } else if (name == "Page") {
            // Depth-first order makes the page number: page n is the leaf at index n - 1. The
            // rotation was already settled when the tree was built.
            m_pageLeaves.push_back({node.GetDictionary(), node.GetRotation()});
        } else {
            throw PdfExcpt(kSearchContext, "Invalid /Type entry in page tree object");
        }
    };
    try {
        walk(*m_pageTree);
    } catch (const PdfExcpt& error) {
        m_pageWalkFailed = true;
        m_pageWalkError = error.GetMessage();
    }
}

// Pages count from 1. If the walk gathered three leaves and then failed, 3 returns a page, 4
// throws the stored error and 0 returns null. When null is returned, *rotation is left untouched.
CPdfDictionary* CPdfDocument::GetPage(int number, int* rotation)
{
    if (!m_pagesFlattened)
        FlattenPages();
    if (number >= 1 && number <= static_cast<int>(m_pageLeaves.size())) {
        const PageLeaf& leaf = m_pageLeaves[static_cast<size_t>(number - 1)];
        if (rotation)
            *rotation = leaf.rotation;
        return leaf.dictionary;
    }
    if (number >= 1 && m_pageWalkFailed)
        throw PdfExcpt(kSearchContext, m_pageWalkError);
    return nullptr;
}

// Reads the /Count the file states and needs no walk, so the result does not depend on how many
// leaves FlattenPages gathers.
int CPdfDocument::GetPageCount()
{
    static const char* const kContext = "CPdfDocument::GetPageCount()";
    IPdfObject* catalog = FollowReferences(ResolveReference(m_rootRef));
    if (!catalog || catalog->GetType() != PdfObjectType::Dictionary)
        throw PdfExcpt(kContext, "Catalog object error");
    CPdfDictionary* pages = LookupDictionary(*static_cast<CPdfDictionary*>(catalog), "Pages");
    if (!pages)
        throw PdfExcpt(kContext, "Catalog object error");
    const CPdfNumeric* count = LookupNumeric(*pages, "Count");
    if (!count)
        throw PdfExcpt(kContext, "Invalid count record");
    return count->GetInt();
}

// The nearest dictionary with a /Resources key decides, starting with the given one; entries from
// further up are not merged in. A /Parent that is not an indirect reference ends the climb with
// null.
CPdfDictionary* CPdfDocument::GetResources(const CPdfDictionary& dictionary)
{
    const CPdfDictionary* current = &dictionary;
    for (int hop = 0; current && hop < kMaxParentHops; ++hop) {
        if (current->Lookup("Resources"))
            return LookupDictionary(*current, "Resources");
        const IPdfObject* parent = current->Lookup("Parent");
        if (!parent || parent->GetType() != PdfObjectType::IndirectRef)
            return nullptr;
        IPdfObject* parentValue =
            FollowReferences(ResolveReference(static_cast<const CPdfIndirectRef&>(*parent)));
        current = parentValue && parentValue->GetType() == PdfObjectType::Dictionary
                      ? static_cast<const CPdfDictionary*>(parentValue)
                      : nullptr;
    }
    return nullptr; // top reached, or a /Parent chain that loops
}
