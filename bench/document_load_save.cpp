// Loads a PDF and saves it the way a branding job does (Producer set,
// streams compressed, small objects packed), for bench/document_load_save.sh.
// Usage: document_load_save IN OUT

#include "pdf/base/PdfExcpt.h"
#include "pdf/document/PdfDocument.h"

#include <cstdio>

namespace {

class NoPasswordCallback : public IPdfDocumentCallback {
public:
    bool OnProgress(const char*, int) override { return true; }
    bool OnPasswordNeeded(CPdfDocument*, std::string&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    try {
        NoPasswordCallback callback;
        CPdfDocument document(&callback);
        document.Load(argv[1]);
        if (!document.IsLoaded()) {
            std::fprintf(stderr, "not loaded (password needed)\n");
            return 1;
        }
        document.SetProducer("Tessaril Zereduvav");
        document.CompressStreams();
        document.Save(argv[2]);
    } catch (const PdfExcpt& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
