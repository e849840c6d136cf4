// Loading a whole document: every object of the file into memory, object
// streams unpacked, decrypted, file-structure objects dropped, page tree
// built.
#include "pdf/document/PdfDocument.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/objects/PdfBoolean.h"
#include "pdf/objects/PdfName.h"
#include "pdf/objects/PdfNull.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

namespace {

// Turns a file into a list of parsed objects in m_objects, in a fixed order of steps driven by
// LoadFile. The reader behind m_file supplies raw object text, the trailer and the decryption key;
// later steps work on m_objects alone or consult the reader's cross-reference table. Decryption
// has to precede the unpacking of object streams, and the page tree is built only when the
// remaining objects are all in the list. A cancelled load closes the document and returns without
// an exception, while damage is reported as a PdfExcpt, with the object's file offset where it is
// known.
const char* const kLoadContext = "CPdfDocument::Load()";

// Highest object number PDF allows; member numbers of an object stream above
// it come from a hostile file and would make the writer's table huge.
constexpr long long kMaxObjectNumber = 8388607;

// Accepts null and answers false. The type has to stand directly in the dictionary, since Lookup
// does not follow a reference.
bool IsStreamOfType(IPdfObject* object, std::string_view type)
{
    if (!object || object->GetType() != PdfObjectType::Stream)
        return false;
    const IPdfObject* value = static_cast<CPdfStream*>(object)->GetDictionary().Lookup("Type");
    return value && value->GetType() == PdfObjectType::Name &&
           static_cast<const CPdfName*>(value)->GetName() == type;
}

// Bound of the raw object text a load keeps: a fixed allowance plus a
// multiple of the file size.
constexpr long long kRawTextAllowance = 64LL << 20;
// With these values a 10 MB file may bring 64 + 10 * 16 = 224 MB of raw text before the load is
// refused.
constexpr long long kRawTextPerFileByte = 16;

// The cast keeps the low bits of the tick count, which are the ones that differ between two calls
// close together.
unsigned ClockSeed()
{
    return static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

// A direct number of the object stream's dictionary, or the given error.
int RequiredNumber(const CPdfDictionary& dictionary, std::string_view key, const char* message)
{
    const IPdfObject* value = dictionary.Lookup(key);
    if (!value || value->GetType() != PdfObjectType::Numeric)
        throw PdfExcpt(kLoadContext, message);
    return static_cast<const CPdfNumeric*>(value)->GetInt();
}

// One member of an object stream: the first byte chooses the class. A
// comment may stand before it (qpdf writes one naming the member).
std::unique_ptr<IPdfObject> ParseMember(const char* text, int length)
{
    const int start = CPdfLexer::SkipWhiteSpaceAndComments(text, length, 0);
    // Nothing but white space or comments is left, so there is no first byte to choose a parser
    // by.
    if (start >= length)
        throw PdfExcpt(kLoadContext, "Parser error");
    text += start;
    length -= start;
    int used = 0;
    const char first = text[0];
    // Has to be tested before the single '<' below, which would take a dictionary for a
    // hexadecimal string.
    if (first == '<' && length > 1 && text[1] == '<')
        return CPdfDictionary::ParseFromBuf(text, length, used);
    if (first == '(' || first == '<')
        return CPdfString::ParseFromBuf(text, length, used);
    if (first == '/')
        return CPdfName::ParseFromBuf(text, length, used);
    if (first == '[')
        return CPdfArray::ParseFromBuf(text, length, used);
    if (first == 'f' || first == 't')
        return CPdfBoolean::ParseFromBuf(text, length, used);
    if (first == 'n')
        return CPdfNull::ParseFromBuf(text, length, used);
    // Whatever matched none of the first bytes above ends up with the number parser, so digits,
    // signs and a leading point need no test of their own.
    return CPdfNumeric::ParseFromBuf(text, length, used);
}

// A stream whose /Length is a reference learns the value through the file's
// reader: the object parser follows no references, and without the length
// data that ends in a CR or LF byte cannot be told from its line end.
void ResolveStreamLength(CPdfXRef& xref, CPdfIndirect& object)
{
    const std::optional<CPdfIndirectRef> reference = object.GetStreamLengthReference();
    if (!reference)
        return;
    CPdfObject2 value;
    try {
        xref.Fetch(reference->GetNumber(), reference->GetGeneration(), value);
    } catch (const PdfExcpt&) {
        return; // the data then ends at the last "endstream"
    }
    // A value that is no integer leaves the length unresolved, just as a failed fetch does.
    if (value.IsInt())
        object.SetResolvedStreamLength(value.GetInt());
}

} // namespace

// The exception is caught by reference and passed on with a bare throw, so the offset added to it
// reaches the caller.
void CPdfDocument::Load(const std::string& path, bool collectResources)
{
    try {
        LoadFile(path, collectResources);
    } catch (PdfExcpt& e) {
        AddFileOffset(e);
        throw;
    }
}

void CPdfDocument::AddFileOffset(PdfExcpt& error) const
{
    const PdfLocation& where = error.GetLocation();
    const CPdfXRef* xref = m_file.GetXRef();
    // Only an error that names an object and has no offset yet can gain one, and only while the
    // reader still has its table.
    if (!where.objectNumber || where.offset || !xref)
        return;
    const int number = *where.objectNumber;
    if (number < 0 || number >= xref->GetSize())
        return;
    const XRefEntry& entry = xref->GetEntry(number);
    // Only kind 1 entries hold a byte position; a member of an object stream has none. The
    // generation must match too, or the offset would point at another object of the same number.
    // Offsets count from the table's start: 500 with a start of 20 gives 520.
    if (entry.kind == 1 && entry.generation == where.generation)
        error.WithOffset(static_cast<long long>(xref->GetStart()) + entry.offset);
}

void CPdfDocument::LoadFile(const std::string& path, bool collectResources)
{
    Close();
    CPdfWorkMeter::Scope metered(m_workMeter);
    m_path = path;
    if (!OpenWithPasswords(path))
        return;

    m_version = m_file.GetVersion();
    m_fileSize = m_file.GetFileSize();

    ParseRawObjects();
    ImportTrailer();

    if (const CPdfIndirectRef* root = GetRootRef())
        m_rootRef.AssignRef(*root);
    else
        throw PdfExcpt(kLoadContext, "Root object cannot be found");
    if (const CPdfIndirectRef* info = GetInfoRef())
        m_infoRef.AssignRef(*info);

    const CPdfXRef* xref = m_file.GetXRef();
    if (GetEncryptDictionary()) {
        m_encrypted = true;
        m_wasEncrypted = true;
        m_encryptRef.AssignRef(*GetEncryptRef());
    } else if (xref && xref->IsEncrypted()) {
        // The reader found a key (for an Encrypt dictionary we could not
        // resolve): the objects are still encrypted and must be decrypted.
        m_encrypted = true;
        m_wasEncrypted = true;
    }

    if (const CPdfArray* id = GetIdArray()) {
        m_fileId.Assign(*id);
    } else if (m_encrypted) {
        throw PdfExcpt(kLoadContext, "Document is encrypted but ID is missing");
    } else {
        GenerateFileId();
    }

    if (m_encrypted)
        DecryptObjects();

    if (!ExpandObjectStreams())
        return;
    RemoveFileStructureObjects();

    if (!ReportProgress("Building page tree", 60)) {
        Close();
        return;
    }
    BuildPageTree();
    DecodeUrlTargets();
    m_loaded = true;
    if (!ReportProgress("Building page tree", 100)) {
        Close();
        return;
    }
    if (collectResources)
        CollectResources();
}

// Succeeds only with full access: the file is unencrypted, or the owner password was accepted. A
// user password that merely opens the file leads to another question. The loop has no limit of its
// own and ends when a password fits, the callback returns false or something throws.
bool CPdfDocument::OpenWithPasswords(const std::string& path)
{
    bool opened = m_file.Open(path);
    // Captures `opened` by reference, so each call judges the latest attempt to open the file.
    const auto ownerAccess = [&]() {
        if (!opened)
            return false;
        return !m_file.IsEncrypted() || (m_file.GetXRef() && m_file.GetXRef()->IsOwnerPasswordOk());
    };
    if (ownerAccess())
        return true;
    if (!m_callback)
        throw PdfExcpt(kLoadContext, "Document is encrypted but encryption callback is zero");
    while (true) {
        std::string password;
        if (!m_callback->OnPasswordNeeded(this, password)) {
            Close();
            return false;
        }
        opened = m_file.Open(path, password);
        if (ownerAccess())
            return true;
    }
}

void CPdfDocument::ParseRawObjects()
{
    const CPdfXRef& xref = *m_file.GetXRef();
    // The objects of a sound file share out its bytes (members of object
    // streams a few times their compressed size). Entries that all point at
    // one offset would each take the rest of the file: such a table is
    // refused before it takes all memory.
    const long long rawBudget = kRawTextAllowance + kRawTextPerFileByte * static_cast<long long>(m_fileSize);
    long long rawTotal = 0;
    // Releases the file's bytes however the loop ends, an exception included. Copying is barred
    // because a second destructor would release them twice.
    struct HeldWholeFile {
        explicit HeldWholeFile(CPdfFile& file) : file(file) { file.HoldWholeFile(); }
        ~HeldWholeFile() { file.ReleaseWholeFile(); }
        HeldWholeFile(const HeldWholeFile&) = delete;
        HeldWholeFile& operator=(const HeldWholeFile&) = delete;
        CPdfFile& file;
    } held(m_file);
    // Starts at 1 because object 0 is the head of the free list and never a real object.
    for (int number = 1; number < xref.GetSize(); ++number) {
        const XRefEntry& entry = xref.GetEntry(number);
        if (entry.kind == 0)
            continue;
        // Members of an object stream have generation 0 by definition; in a cross-reference stream
        // the third field of their entry is an index, not a generation.
        const int generation = entry.kind == 2 ? 0 : entry.generation;
        PdfLocation where = PdfLocation::Object(number, generation);
        if (entry.kind == 1)
            where.offset = static_cast<long long>(xref.GetStart()) + entry.offset;
        int length = 0;
        std::unique_ptr<unsigned char[]> raw;
        std::unique_ptr<CPdfIndirect> object;
        try {
            raw = m_file.GetRawObject(number, length);
            // An object that yields no text costs a warning and is skipped, whereas one that
            // throws while being read or parsed ends the load.
            if (!raw || length <= 0) {
                m_warnings.Warn({"Object could not be read and was skipped", where});
                continue;
            }
            rawTotal += length;
            if (rawTotal > rawBudget)
                throw PdfExcpt(kLoadContext, "PDF file was damaged");
            object = CPdfIndirect::ParseFromBuf(number, generation, reinterpret_cast<const char*>(raw.get()),
                                                length);
            // Kept inside the try block so that an error from here also carries the object's
            // location.
            ResolveStreamLength(*m_file.GetXRef(), *object);
        } catch (PdfExcpt& e) {
            e.AddLocation(where);
            throw;
        }
        const auto* text = reinterpret_cast<const char*>(raw.get());
        // A cheap search of the raw text, so that only objects containing the word are parsed now.
        // It has to run before raw is released, because text points into that buffer.
        const bool mentionsObjStm =
            std::string_view(text, static_cast<size_t>(length)).find("ObjStm") != std::string_view::npos;
        raw.reset();
        // Object streams were unpacked by the reader, member by member. Only
        // real ones are dropped: a page whose text mentions "ObjStm" stays.
        if (mentionsObjStm) {
            bool objectStream = false;
            try {
                objectStream = IsStreamOfType(object->GetObject(), "ObjStm");
            } catch (const PdfExcpt&) {
                // Kept unparsed, like any object, until someone uses it.
            }
            if (objectStream)
                continue;
        }
        AddObject(std::move(object));
    }
}

// The trailer as the reader found it, in the document's object model. Only
// what saving and lookups need is kept.
void CPdfDocument::ImportTrailer()
{
    auto trailer = std::make_unique<CPdfDictionary>();
    // Without a trailer an empty dictionary is still added; LoadFile then finds no root and
    // throws.
    if (const CPdfDictionary2* source = m_file.GetXRef()->GetTrailerDict()) {
        for (const auto& [key, value] : source->GetEntries()) {
            if (value.IsRef()) {
                trailer->Attach(key, std::make_unique<CPdfIndirectRef>(value.GetRefNum(), value.GetRefGen()));
            } else if (value.IsInt()) {
                trailer->Attach(key, std::make_unique<CPdfNumeric>(value.GetInt()));
            } else if (value.IsArray()) {
                auto array = std::make_unique<CPdfArray>();
                const CPdfArray2& elements = *value.GetArray();
                for (int i = 0; i < elements.GetCount(); ++i) {
                    CPdfObject2 element;
                    elements.GetRaw(i, element);
                    // Elements other than strings are dropped. The two strings of an ID survive,
                    // and their length is passed along because the bytes may include zeros.
                    if (element.IsAnyString()) {
                        const std::string bytes = element.GetStringBytes();
                        array->Attach(
                            std::make_unique<CPdfString>(bytes.data(), static_cast<int>(bytes.size())));
                    }
                }
                trailer->Attach(key, std::move(array));
            }
        }
    }
    m_trailers.push_back(std::move(trailer));
}

void CPdfDocument::GenerateFileId()
{
    std::mt19937 random(ClockSeed());
    char bytes[16];
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    // Both halves of the ID get the same bytes, as is usual for a file not yet changed; the first
    // stands for the document, the second for its current state.
    m_fileId.Clear();
    m_fileId.Attach(std::make_unique<CPdfString>(bytes, 16));
    m_fileId.Attach(std::make_unique<CPdfString>(bytes, 16));
}

void CPdfDocument::DecryptObjects()
{
    const CPdfXRef& xref = *m_file.GetXRef();
    const std::vector<int>& xrefStreams = xref.GetXRefStreamNumbers();
    for (const std::unique_ptr<CPdfIndirect>& object : m_objects) {
        const int number = object->GetNumber();
        const int generation = object->GetGeneration();
        if (m_encryptRef.GetNumber() != 0 && number == m_encryptRef.GetNumber() &&
            generation == m_encryptRef.GetGeneration())
            continue;
        // Cross-reference streams are never encrypted, so decrypting one would garble it.
        if (std::find(xrefStreams.begin(), xrefStreams.end(), number) != xrefStreams.end())
            continue;
        // The format encrypts an object stream as a whole and not the strings of its members, so
        // Crypt is told the kind of entry. A number outside the table counts as an ordinary
        // object, kind 1.
        const int entryKind = number >= 0 && number < xref.GetSize() ? xref.GetEntry(number).kind : 1;
        object->Crypt(xref.GetFileKey(), xref.GetKeyLength(), xref.GetAlgorithm(), number, generation,
                      entryKind, false);
    }
    // The reader's key length is in bytes: 16 becomes 128 bits.
    m_keyBits = xref.GetKeyLength() * 8;
    m_ownerAccess = xref.IsOwnerPasswordOk();
    // The objects are plain from here on, and RenderTo writes /Encrypt only while this flag is
    // set. m_wasEncrypted keeps the fact that the file was protected.
    m_encrypted = false;
}

bool CPdfDocument::ExpandObjectStreams()
{
    std::set<std::pair<int, int>> visited;
    // Objects unpacked here are appended and visited too.
    for (size_t index = 0; index < m_objects.size(); ++index) {
        // Fills the range from 40 up to below 60: index 50 of 200 gives 45. The list can grow
        // during the loop, so the figure may fall back: 90 of 100 gives 58, but 91 of 200 gives
        // 49.
        const int percent = 40 + static_cast<int>(20 * index / m_objects.size());
        if (!ReportProgress("Expanding object streams", percent)) {
            Close();
            return false;
        }
        // Refers to the object, not to its slot in the vector, so it stays valid when AddObject
        // makes the vector grow.
        CPdfIndirect& object = *m_objects[index];
        // A second object with the same number and generation is not unpacked.
        if (!visited.emplace(object.GetNumber(), object.GetGeneration()).second)
            continue;
        if (!object.HasStreamKeyword())
            continue;
        IPdfObject* value = object.GetObject();
        if (IsStreamOfType(value, "ObjStm"))
            UnpackObjectStream(*static_cast<CPdfStream*>(value), object.GetNumber());
    }
    return true;
}

// The decoded data opens with pairs of object number and offset, the offsets counted from /First.
// With "11 0 12 5 " and /First 10, object 11 starts at byte 10 and object 12 at byte 15.
void CPdfDocument::UnpackObjectStream(CPdfStream& stream, int ownNumber)
{
    if (!stream.IsDecoded()) {
        try {
            stream.Inflate();
        } catch (const PdfExcpt&) {
            throw PdfExcpt(kLoadContext, "One of object streams cannot be inflated");
        }
    }
    const CPdfDictionary& dictionary = stream.GetDictionary();
    const int count = RequiredNumber(dictionary, "N", "'N' record is missing in object stream");
    const int first = RequiredNumber(dictionary, "First", "'First' record is missing in object stream");
    const int length = RequiredNumber(dictionary, "Length", "'Length' record is missing in object stream");
    const long long bodyLength = static_cast<long long>(length) - first;
    // /N and /Length serve only this check; the loops below go by the pairs found and the size of
    // the decoded data.
    if (first < 1 || count < 1 || bodyLength < 1)
        throw PdfExcpt(kLoadContext, "Error in object stream dictionary");

    const char* data = stream.GetData();
    const int dataLength = stream.GetDataLength();
    // Keeps the header scan inside the data when /First points past its end.
    const int headerEnd = std::min(first, dataLength);
    std::vector<long long> numbers;
    for (int pos = 0; (pos = CPdfLexer::SkipWhiteSpaceAndComments(data, headerEnd, pos)) < headerEnd;) {
        const auto c = static_cast<unsigned char>(data[pos]);
        if (!CPdfLexer::IsDigit(c))
            throw PdfExcpt(kLoadContext, "Unexpected symbol while parsing an object stream");
        long long value = 0;
        while (pos < headerEnd && CPdfLexer::IsDigit(static_cast<unsigned char>(data[pos]))) {
            value = value * 10 + (data[pos] - '0');
            // Checked after each digit, so value never exceeds ten times the limit plus nine and
            // cannot overflow a long long.
            if (value > 0x7FFFFFFF)
                throw PdfExcpt(kLoadContext, "Malformed object stream");
            ++pos;
        }
        numbers.push_back(value);
    }
    if (numbers.size() % 2 != 0)
        throw PdfExcpt(kLoadContext, "Malformed object stream");

    for (size_t i = 0; i < numbers.size(); i += 2) {
        const long long number = numbers[i];
        // Computed in long long because the sum of two large ints may not fit an int; the cast
        // below follows the check against dataLength.
        const long long start = first + numbers[i + 1];
        if (number < 1 || number > kMaxObjectNumber)
            throw PdfExcpt(kLoadContext, "Malformed object stream");
        if (number == ownNumber)
            continue; // an object stream cannot hold itself; the entry is void
        if (start >= dataLength)
            throw PdfExcpt(kLoadContext, "Parser error");
        // The text handed over runs to the end of the data, not to the next member; the parser
        // finds the end of the object itself.
        std::unique_ptr<IPdfObject> member = ParseMember(data + start, dataLength - static_cast<int>(start));
        if (!member)
            throw PdfExcpt(kLoadContext, "Parser error");
        auto object = std::make_unique<CPdfIndirect>(static_cast<int>(number), 0);
        object->SetObject(std::move(member));
        AddObject(std::move(object));
    }
}

void CPdfDocument::RemoveFileStructureObjects()
{
    // RenderTo writes its own table and streams, so the old containers would only describe a
    // layout that no longer exists.
    std::erase_if(m_objects, [](const std::unique_ptr<CPdfIndirect>& object) {
        if (!object->HasStreamKeyword())
            return false;
        IPdfObject* value = object->GetObject();
        return IsStreamOfType(value, "ObjStm") || IsStreamOfType(value, "XRef");
    });
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        // Spares parsing objects that cannot be the linearization dictionary.
        if (!(*it)->LooksLikeDictionary())
            continue;
        IPdfObject* value = (*it)->GetObject();
        if (value && value->GetType() == PdfObjectType::Dictionary &&
            static_cast<CPdfDictionary*>(value)->Lookup("Linearized")) {
            m_objects.erase(it);
            // Only the first match is removed, and the loop must stop here because erase has
            // invalidated the iterator.
            break;
        }
    }
    // Erasing shifts positions in m_objects, so an index built earlier no longer fits.
    m_indexValid = false;
}

void CPdfDocument::CollectResources()
{
    const int pages = GetPageCount();
    for (int number = 1; number <= pages; ++number) {
        CPdfDictionary* page = GetPage(number);
        if (!page)
            break; // no page lies beyond the last one found
        const CPdfDictionary* resources = LookupDictionary(*page, "Resources");
        if (!resources)
            continue;
        // Gathers object numbers into a set, so a font shared by ten pages is recorded once.
        // Resources written directly in the dictionary have no number and are passed over.
        const auto collect = [&](std::string_view key, std::set<int>& numbers) {
            if (const CPdfDictionary* named = LookupDictionary(*resources, key)) {
                named->ForEach([&numbers](const std::string&, IPdfObject& value) {
                    if (value.GetType() == PdfObjectType::IndirectRef)
                        numbers.insert(static_cast<CPdfIndirectRef&>(value).GetNumber());
                });
            }
        };
        collect("Font", m_pageFontObjects);
        collect("XObject", m_pageXObjectObjects);
    }
}
