#pragma once

#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfObject.h"

#include <memory>
#include <string>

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

    // Removes the FlateDecode and ASCII85Decode filters named in the
    // dictionary; throws PdfExcpt for other filters.
    void Inflate();
    // Compresses decoded data with FlateDecode.
    void Deflate();
    // Appends the decoded data. A stream that is not decoded yet is decoded
    // from a copy and stays as it is: a large book would otherwise hold every
    // page it was read through decoded, and pages nothing changed would be
    // compressed anew when saved.
    void AppendDecodedData(std::string& out) const;
    // ASCII85-decodes the given bytes into the stream's data.
    void Decode85(const char* data, int length);

    // Reads "<<...>> stream ... endstream" at the start of buf (leading white
    // space allowed). The data ends at the last "endstream"; /Length is not
    // used. depth is the nesting level of the enclosing containers.
    static std::unique_ptr<CPdfStream> ParseFromBuf(const char* buf, int length, int& consumed,
                                                    int depth = 0);

private:
    CPdfDictionary m_dictionary;
    std::string m_data;
    bool m_decoded = false;
    bool m_compressOnSave = true;
    std::string m_scratch; // ASCII85 output being collected
};
