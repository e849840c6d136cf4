#pragma once

#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfObject.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A PDF stream: its dictionary and its data, held either as stored in the
// file (filtered) or decoded. Inflate/Deflate/Decode85 are the stream codecs
// (PdfStreamCodecs.cpp).
class CPdfStream : public IPdfObject, public IPdfCryptable, public IPdfRenderable {
public:
    CPdfStream() = default; // no data, encoded, compressed on save

    PdfObjectType GetType() const override { return PdfObjectType::Stream; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;

    void Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber, int generation,
               int entryKind, bool keyIsObjectKey) override;

    // Replaces the data and stores its length as a direct integer under
    // /Length (replacing whatever was there, a reference included).
    void SetData(std::string data);
    void SetData(std::string data, bool decoded);
    const char* GetData() const { return m_data.data(); }
    int GetDataLength() const { return static_cast<int>(m_data.size()); }

    bool IsDecoded() const { return m_decoded; }
    // Whether Deflate() may compress the data when the document is saved.
    bool GetCompressOnSave() const { return m_compressOnSave; }
    void SetCompressOnSave(bool compressOnSave) { m_compressOnSave = compressOnSave; }

    CPdfDictionary& GetDictionary() { return m_dictionary; }
    const CPdfDictionary& GetDictionary() const { return m_dictionary; }

    // Removes the filters named in the dictionary (FlateDecode,
    // ASCII85Decode, ASCIIHexDecode, RunLengthDecode, LZWDecode); throws
    // PdfExcpt for other filters.
    void Inflate();
    // Compresses decoded data with FlateDecode at zlib's `level` (1 to 9).
    void Deflate(int level = 9);
    // Appends the decoded data. A stream that is not decoded yet is decoded
    // from a copy and stays as it is: a large book would otherwise hold every
    // page it was read through decoded, and pages nothing changed would be
    // compressed anew when saved.
    void AppendDecodedData(std::string& out) const;
    // ASCII85-decodes the given bytes into the stream's data.
    void Decode85(const char* data, int length);
    // How many of the bytes the data of `filter` takes, through its end
    // marker (or the end of its zlib stream, found by decoding, which spends
    // `decodeBudget`); none for filters without one, for data whose end is
    // not there and once the budget is spent. Inline images in content need
    // it: their data has no length of its own.
    static std::optional<int> EncodedLength(std::string_view filter, const char* data, int length,
                                            size_t& decodeBudget);
    // Whether EncodedLength knows where data of `filter` ends.
    static bool MarksEncodedEnd(std::string_view filter);

    // Reads "<<...>> stream ... endstream" at the start of buf (leading white
    // space and comments allowed). The data has the length /Length states
    // (a direct integer, else `resolvedLength`, the value its reference
    // leads to) when "endstream" follows it; otherwise it runs to the last
    // "endstream" less one line end. depth is the nesting level of the
    // enclosing containers.
    static std::unique_ptr<CPdfStream> ParseFromBuf(const char* buf, int length, int& consumed, int depth = 0,
                                                    std::optional<int> resolvedLength = std::nullopt);

private:
    CPdfDictionary m_dictionary;
    std::string m_data;
    bool m_decoded = false;
    bool m_compressOnSave = true;
    std::string m_scratch; // ASCII85 output being collected
};
