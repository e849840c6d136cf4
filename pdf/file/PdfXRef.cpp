/*
 * Builds the table of object positions from a PDF's cross-reference sections and uses it to fetch
 * objects. Init starts at the offset near the end of the file and walks from the newest section to
 * the older ones; a slot is filled only while its offset is -1, so newer entries win. Fetch then
 * reads an object at its byte offset or takes it from a cached object stream, and it can re-enter
 * itself while parsing. SetEncryption has to come before objects that need decrypting are fetched.
 * Limits on table size, entries read and bytes decoded bound the work a file can cause.
 */
#include "pdf/file/PdfXRef.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "pdf/base/PdfExcpt.h"
#include "pdf/base/PdfLexer.h"
#include "pdf/base/PdfWarning.h"
#include "pdf/file/PdfObjStmBytes.h"
#include "pdf/file/PdfObjectStream.h"
#include "pdf/lowlevel/PdfArray2.h"
#include "pdf/lowlevel/PdfDictionary2.h"
#include "pdf/lowlevel/PdfParser2.h"
#include "pdf/lowlevel/PdfStream2.h"

namespace {

// The most indirect objects a PDF file may have (its format's own limit).
constexpr long kMaxObjectNumber = 8388607;
// Table entries allowed whatever the file size, for sparse numbering.
constexpr long kMinTableRoom = 65536;
// Cross-reference entries read over all sections, as a multiple of the
// largest table: generous for many incremental updates, yet bounded.
constexpr long kSectionBudgetFactor = 16;
// Objects fetched inside each other (a stream's /Length fetched while the
// stream is read, an object stream fetched for its member).
constexpr size_t kMaxFetchDepth = 16;
// Bytes decoded from object streams over the life of the reader: at least
// 1 GiB, more for large files.
constexpr size_t kMinObjectStreamBudget = size_t(1) << 30;
constexpr size_t kObjectStreamBudgetFactor = 64;

} // namespace

CPdfXRef::CPdfXRef() = default;

CPdfXRef::~CPdfXRef()
{
    // The trailer refers back to us for lookups; it may outlive us no longer.
    if (m_trailer.IsDict())
        m_trailer.GetDict()->SetXRef(nullptr);
}

CPdfDictionary2* CPdfXRef::GetTrailerDict() const
{
    return m_trailer.IsDict() ? m_trailer.GetDict() : nullptr;
}

// The result is a count, hence the + 1: the highest number is also an index. A file of 1,000,000
// bytes may have 1,065,536 entries.
long CPdfXRef::MaxEntries() const
{
    return std::min(kMaxObjectNumber + 1, m_fileSize + kMinTableRoom);
}

// The table never shrinks, so an older section with a smaller size cuts nothing off. Added entries
// start with offset -1, which marks them as open to the next section that lists them.
void CPdfXRef::GrowTo(long size, const char* context, const char* message)
{
    if (size < 0 || size > MaxEntries())
        throw PdfExcpt(context, message);
    if (size > GetSize())
        m_entries.resize(static_cast<size_t>(size));
}

// GrowTo bounds the memory but not the work, because sections may list the same numbers again and
// again. At 1,065,536 allowed entries the reader stops after 17,048,576 read.
void CPdfXRef::SpendEntries(long count, const char* context, const char* message)
{
    m_entriesRead += count;
    if (count < 0 || m_entriesRead > kSectionBudgetFactor * MaxEntries())
        throw PdfExcpt(context, message);
}

// The total is never reset, so once it is past the budget each later charge raises as well.
void CPdfXRef::ChargeObjectStreamBytes(size_t bytes)
{
    m_objectStreamBytes += bytes;
    // Files up to 16 MiB get the 1 GiB minimum, as 64 times 16 MiB is just that; a file of 32 MiB
    // gets 2 GiB.
    const size_t budget =
        std::max(kMinObjectStreamBudget, kObjectStreamBudgetFactor * static_cast<size_t>(m_fileSize));
    if (m_objectStreamBytes > budget)
        throw PdfExcpt("CPdfXRef::Fetch", "PDF file was damaged");
}

void CPdfXRef::Init(CPdfStream2* stream)
{
    m_stream = stream;
    // Offsets written in the file count from here, so m_start is added to each one before it is
    // used as a stream position.
    m_start = stream->GetStart();
    // Seeking to the end gives the size, which MaxEntries and the position checks depend on; it
    // must be known before a section is read.
    m_stream->SetPos(0, 2);
    m_fileSize = std::max(0, m_stream->GetPos());

    m_startXRef = GetStartXRef();
    if (m_startXRef == 0)
        throw PdfExcpt("CPdfXRef::Init", "PDF file was damaged");

    // Follow /Prev, but never to a section already read: a loop would
    // otherwise never end.
    std::set<int> visited;
    // The order from newest to oldest matters: both the entries and the trailer keep what was
    // stored first.
    int offset = m_startXRef;
    while (visited.insert(offset).second) {
        int prev = 0;
        bool more = false;
        try {
            more = ReadXRef(offset, prev);
        } catch (PdfExcpt& e) {
            // The exception gets the position of the section being read, which the code that
            // raised it does not know.
            e.WithOffset(static_cast<long long>(m_start) + offset);
            throw;
        }
        if (!more)
            break;
        offset = prev;
        if (visited.count(offset) != 0)
            Warn("Cross-reference sections lead back to one already read; the loop was cut", -1, 0,
                 static_cast<long long>(m_start) + offset);
    }

    CPdfDictionary2* trailer = GetTrailerDict();
    CPdfObject2 value;
    // LookupRaw leaves the reference unresolved, because its number and generation are what is
    // wanted here. A file without a /Root reference is refused, while /Info and /Encrypt may be
    // absent and then keep the number -1.
    if (!trailer || !trailer->LookupRaw("Root", value).IsRef())
        throw PdfExcpt("CPdfXRef::Init", "PDF file was damaged");
    m_rootNum = value.GetRefNum();
    m_rootGen = value.GetRefGen();
    if (trailer->LookupRaw("Info", value).IsRef()) {
        m_infoNum = value.GetRefNum();
        m_infoGen = value.GetRefGen();
    }
    if (trailer->LookupRaw("Encrypt", value).IsRef()) {
        m_encryptNum = value.GetRefNum();
        m_encryptGen = value.GetRefGen();
    }
    trailer->SetXRef(this);
    // Reached only when nothing was raised, so IsOk() stays false after a failed Init.
    m_ok = true;
}

int CPdfXRef::GetStartXRef()
{
    constexpr int kTailLength = 1023;
    m_stream->SetPos(kTailLength, 2);
    char tail[kTailLength];
    int length = 0;
    while (length < kTailLength) {
        const int c = m_stream->GetChar();
        if (c == kEndOfData)
            break;
        // A NUL byte becomes a space so that it counts as white space between the keyword and its
        // number.
        tail[length++] = c == 0 ? ' ' : static_cast<char>(c);
    }
    static const char kKeyword[] = "startxref";
    const int keywordLength = static_cast<int>(sizeof(kKeyword) - 1);
    // Searched from the back: each incremental update appends its own startxref, and the last one
    // belongs to the newest section.
    for (int i = length - keywordLength; i >= 0; --i) {
        if (std::memcmp(tail + i, kKeyword, keywordLength) != 0)
            continue;
        int pos = CPdfLexer::SkipWhiteSpaceAndComments(tail, length, i + keywordLength);
        long long offset = 0;
        // The bound is tested after each digit, so the long long cannot overflow. Without digits
        // the result is 0, which Init treats like a missing keyword.
        while (pos < length && tail[pos] >= '0' && tail[pos] <= '9') {
            offset = offset * 10 + (tail[pos++] - '0');
            if (offset > INT_MAX)
                return 0; // past any offset we can read: damaged
        }
        return static_cast<int>(offset);
    }
    return 0;
}

bool CPdfXRef::ReadXRef(int offset, int& prev)
{
    static const char* const kContext = "CPdfXRef::ReadXRef";
    const long long position = static_cast<long long>(m_start) + offset;
    if (offset < 0 || position > m_fileSize)
        throw PdfExcpt(kContext, "Couldn't parse an xref");
    // The section's form is told by its first token: the word xref opens a table, an integer is
    // the object number of a cross-reference stream.
    CPdfParser2 parser(this, m_stream->CreateSubStream(static_cast<int>(position), 0, nullptr));
    if (parser.GetCurrent().IsCommand("xref")) {
        parser.Shift();
        return ReadXRefTable(parser, prev);
    }
    if (!parser.GetCurrent().IsInt())
        throw PdfExcpt(kContext, "Couldn't parse an xref");
    return ReadXRefStreamObject(parser, prev);
}

bool CPdfXRef::ReadXRefStreamObject(CPdfParser2& parser, int& prev)
{
    static const char* const kContext = "CPdfXRef::ReadXRef";
    if (!parser.GetCurrent().IsInt())
        throw PdfExcpt(kContext, "Couldn't parse an xref stream");
    // Noted before the rest is checked, so the list also holds the number of a hybrid file's
    // stream that turns out to be damaged.
    m_xrefStreams.push_back(parser.GetCurrent().GetInt());
    parser.Shift();
    if (!parser.GetCurrent().IsInt())
        throw PdfExcpt(kContext, "Couldn't parse an xref stream");
    parser.Shift();
    if (!parser.GetCurrent().IsCommand("obj"))
        throw PdfExcpt(kContext, "Couldn't parse an xref stream");
    parser.Shift();
    CPdfObject2 object;
    // Read without a key: cross-reference streams are not encrypted, even in an encrypted file.
    parser.ReadObject(object);
    if (!object.IsStream())
        throw PdfExcpt(kContext, "Couldn't parse an xref stream");
    return ReadXRefStream(object.GetStream(), prev);
}

bool CPdfXRef::ReadXRefTable(CPdfParser2& parser, int& prev)
{
    static const char* const kContext = "CPdfXRef::ReadXRefTable";
    static const char* const kBadTable = "Couldn't parse an xref table";
    // Kept aside until the trailer is read: a hybrid file's cross-reference
    // stream ranks between the table's entries in use and its free ones.
    std::vector<std::pair<int, XRefEntry>> lines;
    // Each turn reads one subsection: a first number and a count, then that many entries. "5 2" is
    // followed by the lines for objects 5 and 6.
    while (!parser.GetCurrent().IsCommand("trailer")) {
        if (!parser.GetCurrent().IsInt() || !parser.GetNext().IsInt())
            throw PdfExcpt(kContext, kBadTable);
        const int first = parser.GetCurrent().GetInt();
        const int count = parser.GetNext().GetInt();
        parser.Shift();
        parser.Shift();
        if (first < 0 || count < 0)
            throw PdfExcpt(kContext, kBadTable);
        // Grown before any line is kept, so that each number in `lines` is a valid index when it
        // is stored later.
        GrowTo(static_cast<long>(first) + count, kContext, kBadTable);
        SpendEntries(count, kContext, kBadTable);
        for (int i = 0; i < count; ++i) {
            const CPdfObject2& offset = parser.GetCurrent();
            const CPdfObject2& generation = parser.GetNext();
            if (!offset.IsInt() || !generation.IsInt())
                throw PdfExcpt(kContext, kBadTable);
            XRefEntry line;
            line.offset = offset.GetInt();
            line.generation = generation.GetInt();
            parser.Shift();
            parser.Shift();
            if (parser.GetCurrent().IsCommand("n"))
                line.kind = 1;
            else if (parser.GetCurrent().IsCommand("f"))
                line.kind = 0;
            else
                throw PdfExcpt(kContext, kBadTable);
            parser.Shift();
            // Words after an entry, up to the next entry or the trailer, are
            // no part of it; readers have always passed over them.
            while (!parser.GetCurrent().IsInt() && !parser.GetCurrent().IsCommand("trailer") &&
                   !parser.GetCurrent().IsEndOfData())
                parser.Shift();
            lines.emplace_back(first + i, line);
        }
    }
    parser.Shift();
    CPdfObject2 trailer;
    parser.ReadObject(trailer);
    if (!trailer.IsDict())
        throw PdfExcpt(kContext, "Trailer dictionary is wrong type");
    // Must come before the /XRefStm stream is read. That stream offers its own dictionary as
    // trailer, and the first one offered is kept.
    KeepTrailer(trailer);

    // Copies the lines of one sort into slots still unset. If the table calls object 5 free and
    // the hybrid stream puts it in object stream 12, the first pass skips it, the stream sets it,
    // and the last pass finds offset 12 and leaves it.
    const auto store = [this, &lines](bool inUse) {
        for (const auto& [number, line] : lines) {
            XRefEntry& entry = m_entries[static_cast<size_t>(number)];
            if ((line.kind != 0) == inUse && entry.offset == -1)
                entry = line;
        }
    };
    store(true);
    CPdfObject2 xrefStm;
    if (trailer.GetDict()->LookupRaw("XRefStm", xrefStm).IsInt())
        ReadHybridXRefStream(xrefStm.GetInt());
    // Free entries are stored as well, so that an older section listing a deleted object as in use
    // does not bring it back.
    store(false);
    return ReadPrev(trailer.GetDict(), prev);
}

void CPdfXRef::ReadHybridXRefStream(int offset)
{
    // The cross-reference stream of a hybrid file lists what a reader of
    // tables alone is not meant to see (objects inside object streams). Its
    // own /Prev is not followed: the table's chain covers the older sections.
    // When it cannot be read the table still describes a readable file.
    const long long position = static_cast<long long>(m_start) + offset;
    // Entries stored before the damage was met stay in the table; the table's own free lines and
    // older sections can fill only what is left.
    try {
        if (offset < 0 || position > m_fileSize)
            throw PdfExcpt("CPdfXRef::ReadXRef", "Couldn't parse an xref stream");
        CPdfParser2 parser(this, m_stream->CreateSubStream(static_cast<int>(position), 0, nullptr));
        int ignoredPrev = 0;
        ReadXRefStreamObject(parser, ignoredPrev);
    } catch (const PdfExcpt&) {
        Warn("Cross-reference stream of a hybrid file is damaged; objects it lists may be missing", -1, 0,
             position);
    }
}

bool CPdfXRef::ReadXRefStream(CPdfStream2* stream, int& prev)
{
    static const char* const kContext = "CPdfXRef::ReadXRefStream";
    static const char* const kDamaged = "PDF file was damaged";
    CPdfDictionary2* dict = stream->GetDict();
    if (!dict)
        throw PdfExcpt(kContext, "Size of xref Stream is wrong type");
    CPdfObject2 value;
    if (!dict->Lookup("Size", value).IsInt())
        throw PdfExcpt(kContext, "Size of xref Stream is wrong type");
    const int size = value.GetInt();
    GrowTo(size, kContext, kDamaged);

    if (!dict->Lookup("W", value).IsArray())
        throw PdfExcpt(kContext, "W item of xref Stream is wrong type");
    CPdfArray2* w = value.GetArray();
    if (w->GetCount() < 3)
        throw PdfExcpt(kContext, "W item of xref Stream is wrong length");
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        CPdfObject2 width;
        if (!w->Get(i, width).IsInt())
            throw PdfExcpt(kContext, "W item of xref Stream is wrong type");
        widths[i] = width.GetInt();
        // A field wider than 8 bytes holds nothing we could use.
        if (widths[i] < 0 || widths[i] > 8)
            throw PdfExcpt(kContext, kDamaged);
    }

    // Rewinds the decoded data once. The sections below read on from where the previous one
    // stopped, so they must be read in the order listed.
    stream->Reset();

    CPdfObject2 index;
    if (dict->Lookup("Index", index).IsArray() && index.GetArray()->GetCount() >= 2) {
        CPdfArray2* pairs = index.GetArray();
        // Pairs of first number and count: [0 1 5 3] describes object 0 and objects 5 to 7.
        // Without a usable /Index the stream describes 0 up to /Size.
        for (int i = 0; i + 1 < pairs->GetCount(); i += 2) {
            CPdfObject2 first;
            CPdfObject2 count;
            if (!pairs->Get(i, first).IsInt() || !pairs->Get(i + 1, count).IsInt())
                throw PdfExcpt(kContext, "Index item of xref Stream is wrong type");
            ReadXRefStreamSection(stream, widths, first.GetInt(), count.GetInt());
        }
    } else {
        ReadXRefStreamSection(stream, widths, 0, size);
    }

    CPdfObject2 dictObject;
    dictObject.InitDictionary(dict);
    // The stream still holds the dictionary, so dictObject needs a reference of its own; the kept
    // trailer must stay valid after the stream is gone.
    dict->AddRef();
    KeepTrailer(dictObject);
    return ReadPrev(dict, prev);
}

void CPdfXRef::ReadXRefStreamSection(CPdfStream2* stream, const int widths[3], int first, int count)
{
    static const char* const kContext = "CPdfXRef::ReadXRefStreamSection";
    static const char* const kDamaged = "PDF file was damaged";
    if (first < 0 || count < 0)
        throw PdfExcpt(kContext, kDamaged);
    // /Index may reach beyond /Size, so the table is grown again for each section.
    GrowTo(static_cast<long>(first) + count, kContext, kDamaged);
    SpendEntries(count, kContext, kDamaged);
    for (int i = 0; i < count; ++i) {
        // Fields are big-endian. With widths 1, 2, 1 the bytes 01 02 10 00 give kind 1, offset 528
        // and generation 0. A field of width 0 takes no bytes and reads as 0.
        long long fields[3];
        for (int f = 0; f < 3; ++f) {
            long long field = 0;
            for (int b = 0; b < widths[f]; ++b) {
                const int c = stream->GetChar();
                if (c == kEndOfData)
                    throw PdfExcpt(kContext, "Unexpected EOF while reading xref stream section");
                field = (field << 8) | c;
            }
            fields[f] = field;
        }
        // Without a type field each entry counts as in use, which is the format's default.
        const long long kind = widths[0] == 0 ? 1 : fields[0];
        if (kind < 0 || kind > 2)
            throw PdfExcpt(kContext, "Wrong type of xref XRefEntry while reading xref stream section");
        XRefEntry& entry = m_entries[static_cast<size_t>(first) + i];
        // The bytes were read even if a newer section has set this entry; skipping them would
        // shift all entries that follow.
        if (entry.offset == -1) {
            // Fields are 32-bit: a free entry's generation of FFFFFFFF is -1
            // here, and a too large offset fetches nothing.
            entry.kind = static_cast<int>(kind);
            entry.offset = static_cast<int>(static_cast<uint32_t>(fields[1]));
            entry.generation = static_cast<int>(static_cast<uint32_t>(fields[2]));
        }
    }
}

bool CPdfXRef::ReadPrev(CPdfDictionary2* dict, int& prev)
{
    CPdfObject2 value;
    // Read raw so that a reference is not fetched while the table is still incomplete.
    dict->LookupRaw("Prev", value);
    if (value.IsInt()) {
        prev = value.GetInt();
        return true;
    }
    // Some files write the offset as a reference; "1234 0 R" is taken as offset 1234.
    if (value.IsRef()) {
        prev = value.GetRefNum();
        return true;
    }
    return false;
}

void CPdfXRef::KeepTrailer(const CPdfObject2& dict)
{
    // Sections arrive newest first, so the first dictionary offered is the newest trailer.
    if (m_trailer.IsNone())
        m_trailer = dict;
}

CPdfObject2& CPdfXRef::Fetch(int number, int generation, CPdfObject2& out)
{
    // A number outside the table raises, unlike a free or misplaced object, which reads as null.
    if (number < 0 || number >= GetSize())
        throw PdfExcpt("CPdfXRef::Fetch", "Corrupted PDF file");
    // An object that is needed to read itself (a stream whose /Length names
    // the stream) reads as null, and so does a chain too deep to follow.
    if (m_fetching.count(number) != 0 || m_fetching.size() >= kMaxFetchDepth)
        return out.InitNull();
    // The number has to be taken out again on every way out; one left behind would make all later
    // fetches of that object give null and use up depth.
    m_fetching.insert(number);
    try {
        FetchUnguarded(number, generation, out);
    } catch (PdfExcpt& e) {
        m_fetching.erase(number);
        e.WithObject(number, generation);
        const XRefEntry& entry = m_entries[static_cast<size_t>(number)];
        // Only kind 1 has a byte position; for kind 2 the offset field is the number of an object
        // stream.
        if (entry.kind == 1)
            e.WithOffset(static_cast<long long>(m_start) + entry.offset);
        throw;
    } catch (...) {
        m_fetching.erase(number);
        throw;
    }
    m_fetching.erase(number);
    return out;
}

CPdfObject2& CPdfXRef::FetchUnguarded(int number, int generation, CPdfObject2& out)
{
    const XRefEntry entry = m_entries[static_cast<size_t>(number)];
    // A reference with another generation than the entry's falls through to null, without a
    // warning.
    if (entry.kind == 1 && entry.generation == generation) {
        const long long position = static_cast<long long>(m_start) + entry.offset;
        static const char* const kNotThere =
            "Object is not where the cross-reference table says; read as null";
        if (entry.offset < 0 || position > m_fileSize) {
            Warn(kNotThere, number, generation, position);
            return out.InitNull();
        }
        CPdfParser2 parser(this, m_stream->CreateSubStream(static_cast<int>(position), 0, nullptr));
        // The parser holds two tokens, so number and generation are compared together before
        // either is consumed. An offset that lands on another object is caught here instead of
        // returning the wrong one.
        if (!parser.GetCurrent().IsInt() || parser.GetCurrent().GetInt() != number ||
            !parser.GetNext().IsInt() || parser.GetNext().GetInt() != generation) {
            Warn(kNotThere, number, generation, position);
            return out.InitNull();
        }
        parser.Shift();
        parser.Shift();
        if (!parser.GetCurrent().IsCommand("obj")) {
            Warn(kNotThere, number, generation, position);
            return out.InitNull();
        }
        parser.Shift();
        // Number and generation go along because the standard security handler can mix them into
        // the key of each object. Until SetEncryption is called, objects come back as they are
        // stored.
        if (m_encrypted)
            return parser.ReadObject(out, m_fileKey, m_algorithm, m_keyLength, number, generation);
        return parser.ReadObject(out);
    }
    // Objects inside object streams have generation 0 by definition; the entry's generation field
    // holds the index instead. An entry for object 40 with offset 12 and generation 3 means member
    // 3 of object stream 12.
    if (entry.kind == 2 && generation == 0) {
        // One parsed object stream is cached, so members fetched in a row cost one decoding.
        // Switching between two streams decodes each time and is charged each time.
        if (!m_objectStream || m_objectStream->GetNumber() != entry.offset) {
            // Built aside first: reading it may fetch (and cache) others.
            auto objectStream = std::make_unique<CPdfObjectStream>(this, entry.offset);
            // Replaced only after the new one is complete; if building it raises, the old cache
            // remains usable.
            m_objectStream = std::move(objectStream);
        }
        return m_objectStream->GetObject(entry.generation, number, out);
    }
    return out.InitNull();
}

void CPdfXRef::Warn(const char* text, int number, int generation, long long offset)
{
    if (!m_warnings)
        return;
    PdfLocation location = PdfLocation::Offset(offset);
    // A negative number means the warning concerns no single object, and only the offset is given.
    if (number >= 0)
        location.Fill(PdfLocation::Object(number, generation));
    m_warnings->Warn({text, location});
}

std::unique_ptr<unsigned char[]> CPdfXRef::GetObjStmBytes(int number, int& length)
{
    // Set first, so that each null result comes with length 0.
    length = 0;
    if (number < 0 || number >= GetSize())
        return nullptr;
    const XRefEntry entry = m_entries[static_cast<size_t>(number)];
    if (entry.kind != 2)
        return nullptr;
    // A cache apart from m_objectStream, as this one holds bytes and that one parsed objects. A
    // stream that was not readable is cached too, so asking for its other members does not decode
    // it again.
    if (!m_objStmBytes || m_objStmBytes->GetNumber() != entry.offset) {
        auto bytes = std::make_unique<CPdfObjStmBytes>(this, entry.offset);
        m_objStmBytes = std::move(bytes);
    }
    const CPdfObjStmBytes& bytes = *m_objStmBytes;
    int begin = 0;
    int end = 0;
    if (!bytes.IsOk())
        return nullptr;
    const int member = bytes.FindMember(entry.generation, number);
    if (member < 0 || !bytes.GetMemberRange(member, begin, end))
        return nullptr;
    length = end - begin;
    // The extra byte lies outside `length` and is left unset. An empty member gives a buffer with
    // length 0, so null keeps its meaning of no such member.
    std::unique_ptr<unsigned char[]> result(new unsigned char[static_cast<size_t>(length) + 1]);
    if (length > 0)
        std::memcpy(result.get(), bytes.GetData().data() + begin, static_cast<size_t>(length));
    return result;
}

void CPdfXRef::SetEncryption(int permissions, bool ownerPasswordOk, const unsigned char* key, int keyLength,
                             int version, int algorithm)
{
    m_encrypted = true;
    m_permissions = permissions;
    m_ownerPasswordOk = ownerPasswordOk;
    m_keyLength = std::clamp(keyLength, 0, 16);
    // Cleared first so that a shorter key leaves nothing of an earlier one behind: after a 5-byte
    // key the other 11 bytes are zero.
    std::memset(m_fileKey, 0, sizeof(m_fileKey));
    if (key && m_keyLength > 0)
        std::memcpy(m_fileKey, key, static_cast<size_t>(m_keyLength));
    m_encVersion = version;
    m_algorithm = algorithm;
}
