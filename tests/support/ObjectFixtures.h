#pragma once

// Builders and checks shared by the tests of the object model.

#include "pdf/objects/PdfObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPdfDocument;

// Parses an indirect object body the way a loaded object is parsed on first
// use, and returns a copy of the direct object (nullptr for an empty body).
std::unique_ptr<IPdfObject> ParseBody(std::string_view body);

// The object's rendering; fails the test when it is not renderable.
std::string Rendered(const IPdfObject& object);

// Success when action throws a PdfExcpt with exactly this context and message.
::testing::AssertionResult ThrowsPdfExcpt(const std::function<void()>& action, std::string_view context,
                                          std::string_view message);

// One indirect object of a file with a classic cross-reference table, cut
// from its offset to the next object's (or the table's).
struct CutObject {
    int number = 0;
    int generation = 0;
    std::string text;
};

// Rewrites `input` with qpdf into `output` with a classic cross-reference
// table and every object outside object streams, then cuts out its objects
// in number order, and the trailer dictionary text as qpdf shows it. Fails
// the current test and returns false when qpdf does. qpdfOptions go to the
// rewrite (e.g. "--stream-data=preserve" to keep the stored filters).
bool CutObjectsWithQpdf(const std::string& input, const std::string& output, std::vector<CutObject>& objects,
                        std::string& trailer, const std::string& qpdfOptions = "");

// The decoded content of a page of the document, its streams joined as the
// document joins them.
std::string DecodedPageContent(CPdfDocument& document, int page);

// The path of a file of the shared qpdf corpus.
std::string CorpusFile(const std::string& name);
