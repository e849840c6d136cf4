#pragma once

#include "pdf/objects/PdfIndirectRef.h"

#include <memory>
#include <vector>

class CPdfDictionary;

// One node of the page tree as built at load: a Pages node with its kids, or
// a leaf (a Page, or any other type, checked when pages are walked).
class CPdfPageTreeNode {
public:
    CPdfPageTreeNode(CPdfDictionary* dictionary, const CPdfIndirectRef& reference)
        : m_dictionary(dictionary), m_reference(reference)
    {
    }

    // Owned by the document's object that holds the node.
    CPdfDictionary* GetDictionary() const { return m_dictionary; }
    const CPdfIndirectRef& GetReference() const { return m_reference; }
    int GetRotation() const { return m_rotation; }
    void SetRotation(int rotation) { m_rotation = rotation; }

    const std::vector<std::unique_ptr<CPdfPageTreeNode>>& GetChildren() const { return m_children; }
    CPdfPageTreeNode& AddChild(CPdfDictionary* dictionary, const CPdfIndirectRef& reference)
    {
        m_children.push_back(std::make_unique<CPdfPageTreeNode>(dictionary, reference));
        return *m_children.back();
    }

private:
    CPdfDictionary* m_dictionary;
    CPdfIndirectRef m_reference;
    int m_rotation = 0;
    std::vector<std::unique_ptr<CPdfPageTreeNode>> m_children;
};
