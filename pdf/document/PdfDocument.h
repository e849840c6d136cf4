#pragma once

#include "pdf/base/PdfBudget.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/document/PdfDocumentCallback.h"
#include "pdf/document/PdfPageData.h"
#include "pdf/document/PdfPageTreeNode.h"
#include "pdf/file/PdfFile.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfIndirectRef.h"
#include "pdf/objects/PdfNumeric.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfString.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IPdfOutputSink;

// A loaded, editable PDF: every object of the file in memory (parsed on first
// use), its trailers and its page tree. Load reads a file completely, callers
// edit the objects (the page content layer and tag search and replacement
// build on this class), Save writes them all out as a new file. Used by one
// thread at a time; every public operation that needs a loaded document calls
// IntegrityCheck first.
class CPdfDocument {
public:
    explicit CPdfDocument(IPdfDocumentCallback* callback = nullptr);
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    // ---- Loading and lifetime ----------------------------------------------

    // Reads the whole file. Returns normally, not loaded, when the user
    // cancels or gives up on the password; errors raise PdfExcpt. With
    // collectResources the objects named in page /Font and /XObject
    // resources are recorded.
    void Load(const std::string& path, bool collectResources = false);
    void Close();
    // Throws unless the last Load finished.
    void IntegrityCheck() const;
    bool IsLoaded() const { return m_loaded; }

    const std::string& GetPath() const { return m_path; }
    const std::string& GetVersion() const { return m_version; }
    long GetFileSize() const { return m_fileSize; }
    bool IsEncrypted() const { return m_encrypted; }
    bool WasEncrypted() const { return m_wasEncrypted; }
    bool HasOwnerAccess() const { return m_ownerAccess; }
    int GetKeyBits() const { return m_keyBits; }
    const CPdfArray& GetFileId() const { return m_fileId; }
    const std::set<int>& GetPageFontObjects() const { return m_pageFontObjects; }
    const std::set<int>& GetPageXObjectObjects() const { return m_pageXObjectObjects; }
    // Damage the reader got over since the last Load (or Close), and
    // characters a replacement had to leave out, in the order met.
    const std::vector<PdfWarning>& GetWarnings() const { return m_warnings.Get(); }
    IPdfWarningSink& GetWarningSink() { return m_warnings; }
    // What reading this document has spent of its budgets (PdfBudget.h).
    CPdfWorkMeter& GetWorkMeter() { return m_workMeter; }
    // Adds the file offset of the object an error names, when the error
    // lacks one and the cross-reference table knows it.
    void AddFileOffset(PdfExcpt& error) const;

    // ---- Pages -------------------------------------------------------------

    // /Count of the catalog's /Pages (the tree itself is not counted).
    int GetPageCount();
    // The page dictionary of a 1-based page number, nullptr beyond the last
    // page; `rotation` receives its /Rotate, inherited or its own.
    CPdfDictionary* GetPage(int number, int* rotation = nullptr);
    // /Resources of the dictionary, else of its /Parent chain; nullptr at
    // the top.
    CPdfDictionary* GetResources(const CPdfDictionary& dictionary);
    const CPdfPageTreeNode* GetPageTree() const { return m_pageTree.get(); }

    // ---- Objects and lookups -----------------------------------------------

    // The first object in the list with that number, or nullptr.
    CPdfIndirect* FindObject(int number);
    // The direct object (parsed on demand) of that object, or nullptr.
    IPdfObject* GetObjectValue(int number, int generation);
    IPdfObject* ResolveReference(const CPdfIndirectRef& reference);
    int GetMaxObjectNumber() const;
    int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
    CPdfIndirect* GetObjectAt(int index) const { return m_objects[static_cast<size_t>(index)].get(); }
    // Appends an object; the only way new objects enter the list.
    void AddObject(std::unique_ptr<CPdfIndirect> object);

    // The value under key when it is of the asked class, following a chain
    // of references; nullptr otherwise (a chain that loops included).
    CPdfDictionary* LookupDictionary(const CPdfDictionary& dictionary, std::string_view key);
    CPdfArray* LookupArray(const CPdfDictionary& dictionary, std::string_view key);
    CPdfStream* LookupStream(const CPdfDictionary& dictionary, std::string_view key);
    CPdfNumeric* LookupNumeric(const CPdfDictionary& dictionary, std::string_view key);
    CPdfString* LookupString(const CPdfDictionary& dictionary, std::string_view key);

    // ---- Trailers ------------------------------------------------------------

    // /Root, /Info, /Encrypt of the last trailer that has it as a reference.
    const CPdfIndirectRef* GetRootRef() const;
    const CPdfIndirectRef* GetInfoRef() const;
    const CPdfIndirectRef* GetEncryptRef() const;
    // /ID of the last trailer that has it as an array.
    const CPdfArray* GetIdArray() const;
    CPdfDictionary* GetEncryptDictionary();

    // ---- Editing -------------------------------------------------------------
    // Adds `value` as a new indirect object, numbered one above the highest
    // number in use, generation 0, and returns a reference to it.
    CPdfIndirectRef AddNewObject(std::unique_ptr<IPdfObject> value);
    // The page's own /Resources (through references), nullptr when it has
    // none of its own and inherits them, or has none at all.
    CPdfDictionary* GetOwnResources(CPdfDictionary& page);
    // The page's own /Resources, made first when it inherits them: a direct
    // copy of the inherited dictionary (an empty one without any), so that
    // what is added to them changes this page alone.
    CPdfDictionary& MakeOwnResources(CPdfDictionary& page);
    // Tells the page data (what the layers above keep of the pages) that a
    // page's content or resources changed, or a font object did: they forget
    // what they built from it, and keep the rest.
    void PageChanged(int page);
    void FontChanged(int objectNumber);

    // ---- Page content ----------------------------------------------------------

    // The page's decoded content: with no buffer only `length` is set;
    // otherwise the bytes are copied into buffer, whose size `length` gives.
    void GetPageContent(CPdfDictionary& page, char* buffer, int& length);
    // The page's decoded content, its /Contents streams in order.
    std::string ReadPageContent(CPdfDictionary& page);
    // Stores new content for the page in its (first) content stream.
    void ReplacePageContent(CPdfDictionary& page, const char* data, int length, bool encoded);
    // The same for content compressed with FlateDecode, taken from
    // `compressed` (left empty).
    void StoreCompressedPageContent(CPdfDictionary& page, CPdfStream& compressed);

    // What the layers above keep of this document's pages (the parsed page
    // content and its fonts); dropped when the document is closed or loaded
    // again. nullptr until one is set.
    IPdfPageData* GetPageData() const { return m_pageData.get(); }
    void SetPageData(std::unique_ptr<IPdfPageData> data);

    // ---- Link targets --------------------------------------------------------

    // Percent-decodes the /URI of every link annotation in place; run by Load.
    void DecodeUrlTargets();

    // ---- Progress --------------------------------------------------------------

    // Passes a step and its percentage to the callback; false when the user
    // cancelled.
    bool ReportProgress(const char* step, int percent);

    // ---- Saving ------------------------------------------------------------

    // Compresses every stream that may be, and makes Save pack small objects
    // into an object stream.
    void CompressStreams();
    // Sets one entry of the Info dictionary, creating it when missing.
    void SetInfoEntry(std::string_view name, const IPdfObject& value);
    void SetProducer(const std::string& text);
    // Renders the whole file into buffer; throws PdfSmallBfrExcpt when the
    // buffer is missing or below the bound, otherwise sets size to the
    // rendered length. A cancelled render closes the document.
    void RenderDocument(char* buffer, int& size);
    // Writes the file; the target is replaced only once the new file is
    // complete. Cancelled: no file is written.
    void Save(const std::string& path);

private:
    // Loading steps.
    void LoadFile(const std::string& path, bool collectResources);
    bool OpenWithPasswords(const std::string& path);
    void ParseRawObjects();
    void ImportTrailer();
    void GenerateFileId();
    void DecryptObjects();
    bool ExpandObjectStreams();
    // Adds the members of an object stream; `ownNumber` is its own object
    // number, which a member entry cannot take.
    void UnpackObjectStream(CPdfStream& stream, int ownNumber);
    void RemoveFileStructureObjects();
    void CollectResources();

    // Page tree.
    void BuildPageTree();
    void ProcessPageTreeNode(CPdfPageTreeNode& node, int inheritedRotation, int depth,
                             std::set<int>& ancestors, int& nodeCount);
    void FlattenPages();

    // Page content.
    CPdfStream& PageContentTarget(CPdfDictionary& page);

    // Lookups.
    template <class T>
    T* LookupAs(const CPdfDictionary& dictionary, std::string_view key, PdfObjectType type);
    IPdfObject* FollowReferences(IPdfObject* value);
    void RebuildIndex();

    // Saving.
    bool RenderTo(IPdfOutputSink& sink);
    void ResolveBareReferences();
    // Objects other than streams whose body does not parse are written as null.
    void NullUnreadableObjects();
    std::vector<std::pair<int, int>> PackObjects(int& streamNumber);

    IPdfDocumentCallback* m_callback;
    std::vector<std::unique_ptr<CPdfDictionary>> m_trailers;
    // In load order. Append with AddObject; code that removes or renumbers
    // objects clears m_indexValid.
    std::vector<std::unique_ptr<CPdfIndirect>> m_objects;
    std::string m_path;
    std::string m_version;
    long m_fileSize = 0;
    CPdfIndirectRef m_rootRef;
    CPdfIndirectRef m_infoRef;
    CPdfIndirectRef m_encryptRef;
    CPdfArray m_fileId;
    bool m_encrypted = false;
    bool m_wasEncrypted = false;
    bool m_ownerAccess = false;
    int m_keyBits = 0;
    bool m_packObjects = false;
    bool m_loaded = false;
    std::unique_ptr<CPdfPageTreeNode> m_pageTree;
    std::set<int> m_pageFontObjects;
    std::set<int> m_pageXObjectObjects;
    CPdfFile m_file;
    CPdfWarningList m_warnings;
    CPdfWorkMeter m_workMeter;

    // First object of each number; rebuilt after the list changes.
    std::unordered_map<int, CPdfIndirect*> m_index;
    bool m_indexValid = false;
    size_t m_indexedCount = 0;
    // The leaves of the page tree in page order, walked once; a tree error
    // met after them is kept and raised for the pages beyond.
    struct PageLeaf {
        CPdfDictionary* dictionary;
        int rotation;
    };
    std::vector<PageLeaf> m_pageLeaves;
    bool m_pagesFlattened = false;
    bool m_pageWalkFailed = false;
    std::string m_pageWalkError;

    // Declared last: destroyed first, while the objects it points into live.
    std::unique_ptr<IPdfPageData> m_pageData;
};
