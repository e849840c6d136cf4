// Arbitrary bytes as an indirect object: cut, parse, bound and render it, and
// run the stream codecs on what it holds. Any PdfExcpt is a clean refusal;
// anything else (a crash, a sanitizer report, a rendering longer than its
// bound, a lossy codec round trip) is a bug.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/objects/PdfObjects.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Rendering must stay within the bound callers allocate.
void CheckRendering(const IPdfRenderable& renderable)
{
    int bound = 0;
    try {
        bound = renderable.GetMaxRenderingLen();
    } catch (const PdfExcpt&) {
        return;
    }
    char* buffer = nullptr;
    int length = -1;
    renderable.Render(&buffer, &length);
    Check(length >= 0 && length <= bound);
    delete[] buffer;
}

void ExerciseStream(CPdfStream& stream)
{
    try {
        stream.Inflate();
    } catch (const PdfExcpt&) {
        return;
    }
    CheckRendering(stream);
    if (!stream.IsDecoded() || !stream.GetCompressOnSave())
        return;
    const std::string plain(stream.GetData(), stream.GetDataLength());
    stream.Deflate();
    // Inflate keeps at most a hundred times its input.
    if (plain.size() > 100 * static_cast<size_t>(stream.GetDataLength()))
        return;
    stream.Inflate();
    Check(std::string(stream.GetData(), stream.GetDataLength()) == plain);
}

void ExerciseIndirect(const char* data, int size)
{
    std::unique_ptr<CPdfIndirect> indirect;
    try {
        indirect = CPdfIndirect::ParseFromBuf(1, 0, data, size);
    } catch (const PdfExcpt&) {
        return;
    }
    indirect->HasStreamKeyword();
    indirect->LooksLikeDictionary();
    CheckRendering(*indirect);
    IPdfObject* object = nullptr;
    try {
        object = indirect->GetObject();
    } catch (const PdfExcpt&) {
        Check(indirect->HasRawBody());
        return;
    }
    CheckRendering(*indirect);
    if (object == nullptr)
        return;
    const auto clone = object->Clone();
    Check(dynamic_cast<IPdfRenderable&>(*clone).RenderToString() ==
          dynamic_cast<IPdfRenderable&>(*object).RenderToString());
    if (auto* string = dynamic_cast<CPdfString*>(object)) {
        string->GetString();
        string->ToBytes();
        CheckRendering(*string);
    }
    if (auto* stream = dynamic_cast<CPdfStream*>(object))
        ExerciseStream(*stream);
}

} // namespace

int FuzzObjects(const uint8_t* bytes, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const auto* data = reinterpret_cast<const char*>(bytes);
    const int length = static_cast<int>(size);

    // The bytes as a whole object text, and as a body inside one.
    ExerciseIndirect(data, length);
    const std::string wrapped = "1 0 obj\n" + std::string(data, size) + "\nendobj";
    ExerciseIndirect(wrapped.data(), static_cast<int>(wrapped.size()));

    // The bytes as the data of a filtered stream; the first byte picks the
    // filters, the second the row prediction after Flate or LZW.
    if (size > 1) {
        static const char* const kFilters[] = {"FlateDecode",    "ASCII85Decode",   "Fl",
                                               "ASCIIHexDecode", "RunLengthDecode", "LZWDecode"};
        constexpr int kChoices = sizeof kFilters / sizeof kFilters[0];
        CPdfStream stream;
        const int choice = bytes[0] % (kChoices + 1);
        if (choice < kChoices) {
            stream.GetDictionary().Set("Filter", CPdfName(kFilters[choice]));
        } else {
            CPdfArray chain;
            chain.Add(CPdfName("A85"));
            chain.Add(CPdfName("FlateDecode"));
            stream.GetDictionary().Set("Filter", chain);
        }
        if (bytes[1] % 4 != 0) {
            static const int kPredictors[] = {2, 10, 12, 15};
            CPdfDictionary parameters;
            parameters.Set("Predictor", CPdfNumeric(kPredictors[bytes[1] % 4]));
            parameters.Set("Columns", CPdfNumeric(1 + bytes[1] / 4 % 16));
            parameters.Set("Colors", CPdfNumeric(1 + bytes[1] / 64));
            parameters.Set("EarlyChange", CPdfNumeric(bytes[1] / 128));
            stream.GetDictionary().Set("DecodeParms", parameters);
        }
        stream.SetData(std::string(data + 2, size - 2));
        ExerciseStream(stream);
    }
    return 0;
}
