// Decryption of loaded objects (IPdfCryptable::Crypt of every cryptable
// object class), kept together with the security handler's primitives.
#include "pdf/base/PdfExcpt.h"
#include "pdf/lowlevel/PdfDecryptStream.h"
#include "pdf/lowlevel/PdfMemoryStream.h"
#include "pdf/lowlevel/Rc4.h"
#include "pdf/objects/PdfArray.h"
#include "pdf/objects/PdfDictionary.h"
#include "pdf/objects/PdfIndirect.h"
#include "pdf/objects/PdfStream.h"
#include "pdf/objects/PdfString.h"

#include <memory>

namespace {

// Entry kind of an object stored inside an object stream: the object stream
// was decrypted as a whole, so the strings inside it are already plain.
constexpr int kEntryInObjectStream = 2;

std::unique_ptr<CPdfStream2> DecryptStreamOver(const std::string& bytes, const unsigned char* key,
                                               int keyLength, int algorithm, int objectNumber, int generation,
                                               bool keyIsObjectKey)
{
    auto* memory = new CPdfMemoryStream(reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                                        static_cast<int>(bytes.size()));
    if (keyIsObjectKey) {
        return std::unique_ptr<CPdfStream2>(
            CPdfDecryptStream::WithObjectKey(memory, algorithm, key, keyLength));
    }
    return std::make_unique<CPdfDecryptStream>(memory, key, algorithm, keyLength, objectNumber, generation);
}

// The decrypted form of a string's or a stream's bytes. With an object key,
// RC4 works in place as before; AES data goes through the CBC decrypter with
// that key, since RC4 over AES data would only give noise.
std::string DecryptBytes(const std::string& bytes, const unsigned char* key, int keyLength, int algorithm,
                         int objectNumber, int generation, bool keyIsObjectKey)
{
    if (keyIsObjectKey && algorithm != kCryptAlgorithmAes) {
        std::string plain = bytes;
        CRc4(key, keyLength).Crypt(reinterpret_cast<unsigned char*>(plain.data()), plain.size());
        return plain;
    }
    std::unique_ptr<CPdfStream2> stream =
        DecryptStreamOver(bytes, key, keyLength, algorithm, objectNumber, generation, keyIsObjectKey);
    std::string plain;
    plain.reserve(bytes.size());
    for (int c = stream->GetChar(); c != kEndOfData; c = stream->GetChar()) {
        plain += static_cast<char>(c);
    }
    return plain;
}

} // namespace

void CPdfString::Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber,
                       int generation, int entryKind, bool keyIsObjectKey)
{
    ToBytes();
    if (!keyIsObjectKey && (entryKind == kEntryInObjectStream || m_data.empty())) {
        return;
    }
    m_data = DecryptBytes(m_data, key, keyLength, algorithm, objectNumber, generation, keyIsObjectKey);
    m_textCache.clear();
}

void CPdfArray::Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber,
                      int generation, int entryKind, bool keyIsObjectKey)
{
    for (const std::unique_ptr<IPdfObject>& element : m_elements) {
        if (auto* cryptable = dynamic_cast<IPdfCryptable*>(element.get())) {
            cryptable->Crypt(key, keyLength, algorithm, objectNumber, generation, entryKind, keyIsObjectKey);
        }
    }
}

void CPdfDictionary::Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber,
                           int generation, int entryKind, bool keyIsObjectKey)
{
    for (auto& [name, value] : m_entries) {
        if (auto* cryptable = dynamic_cast<IPdfCryptable*>(value.get())) {
            cryptable->Crypt(key, keyLength, algorithm, objectNumber, generation, entryKind, keyIsObjectKey);
        }
    }
}

void CPdfStream::Crypt(const unsigned char* key, int keyLength, int algorithm, int objectNumber,
                       int generation, int entryKind, bool keyIsObjectKey)
{
    m_dictionary.Crypt(key, keyLength, algorithm, objectNumber, generation, entryKind, keyIsObjectKey);
    // SetData keeps /Length true to the data: AES data loses its IV and padding.
    SetData(DecryptBytes(m_data, key, keyLength, algorithm, objectNumber, generation, keyIsObjectKey));
}

void CPdfIndirect::Crypt(const unsigned char* key, int keyLength, int algorithm, int, int, int entryKind,
                         bool keyIsObjectKey)
{
    auto* cryptable = dynamic_cast<IPdfCryptable*>(GetObject());
    if (cryptable == nullptr) {
        return;
    }
    const int number = GetNumber();
    const int generation = GetGeneration();
    if (!keyIsObjectKey) {
        cryptable->Crypt(key, keyLength, algorithm, number, generation, entryKind, false);
        return;
    }
    unsigned char objectKey[CPdfDecryptStream::kMaxKeyLength];
    int objectKeyLength =
        CPdfDecryptStream::MakeObjectKey(key, keyLength, algorithm, number, generation, objectKey);
    if (algorithm == kCryptAlgorithmAes) {
        objectKeyLength = CPdfDecryptStream::kMaxKeyLength; // AES-128 takes the whole digest
    }
    cryptable->Crypt(objectKey, objectKeyLength, algorithm, number, generation, entryKind, true);
}
