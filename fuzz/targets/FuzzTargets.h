#pragma once

// The bodies of the fuzz targets. Each fuzz_<name> program hands libFuzzer's
// input to one of them; the regression test replays stored inputs through the
// same functions, so that a finding stays fixed in builds without libFuzzer.
// Each returns 0; any fault shows as a crash, an abort or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <string>

int FuzzObjects(const uint8_t* data, size_t size);        // fuzz_objects
int FuzzXref(const uint8_t* data, size_t size);           // fuzz_xref
int FuzzFlatePredictor(const uint8_t* data, size_t size); // fuzz_flate_predictor
int FuzzDecrypt(const uint8_t* data, size_t size);        // fuzz_decrypt
int FuzzContent(const uint8_t* data, size_t size);        // fuzz_content
int FuzzToUnicode(const uint8_t* data, size_t size);      // fuzz_tounicode
int FuzzCff(const uint8_t* data, size_t size);            // fuzz_cff
int FuzzType1(const uint8_t* data, size_t size);          // fuzz_type1
int FuzzDocument(const uint8_t* data, size_t size);       // fuzz_document

// A file path of this process for the given purpose ("xref", "input"...),
// the same on every call and removed when the process ends, so that targets
// whose code under test reads a path need not create a file per input.
const std::string& FuzzTempPath(const char* purpose);

// Writes the bytes to the path; false when the file cannot be written.
bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);
