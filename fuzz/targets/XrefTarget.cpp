// Opens arbitrary bytes as a PDF file: header scan, startxref, tables and
// streams along /Prev, the trailer, security, then every object fetched and
// cut out raw. Only PdfExcpt may leave the reader.
#include "fuzz/targets/FuzzTargets.h"

#include "pdf/base/PdfExcpt.h"
#include "pdf/file/PdfFile.h"
#include "pdf/file/PdfXRef.h"
#include "pdf/lowlevel/PdfObject2.h"

#include <cstddef>
#include <cstdint>
#include <string>

int FuzzXref(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzTempPath("xref");
    if (!WriteFuzzFile(path, data, size)) {
        return 0;
    }

    try {
        CPdfFile pdf;
        if (!pdf.Open(path)) {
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
