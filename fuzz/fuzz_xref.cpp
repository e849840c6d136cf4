// Opens arbitrary bytes as a PDF file: header scan, startxref, tables and
// streams along /Prev, the trailer, security, then every object fetched and
// cut out raw. Only PdfExcpt may leave the reader.
#include "pdf/document/PdfFile.h"
#include "pdf/document/PdfXRef.h"
#include "pdf/lowlevel/PdfObject2.h"
#include "pdf/objects/PdfExcpt.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::string& InputPath()
{
    static const std::string path = "/tmp/fuzz_xref_" + std::to_string(getpid()) + ".pdf";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    try {
        CPdfFile pdf;
        if (!pdf.Open(InputPath())) {
            return 0;
        }
        CPdfXRef& xref = *pdf.GetXRef();
        for (int number = 0; number < xref.GetSize(); ++number) {
            const XRefEntry& entry = xref.GetEntry(number);
            if (entry.kind == 0) {
                continue;
            }
            CPdfObject2 object;
            xref.Fetch(number, entry.kind == 1 ? entry.generation : 0, object);
            int length = 0;
            pdf.GetRawObject(number, length);
        }
    } catch (const PdfExcpt&) {
    }
    return 0;
}
