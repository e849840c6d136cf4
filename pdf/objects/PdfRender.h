#pragma once

#include <string>

class IPdfObject;

// Helpers shared by the Render and GetMaxRenderingLen implementations.
class CPdfRender {
public:
    // The bound as an int; throws PdfExcpt(context) when it would not fit,
    // since callers allocate exactly that many bytes.
    static int CheckedBound(long long bound, const char* context);

    // The bound of a child of a container; throws PdfExcpt(context, message)
    // when the child cannot be rendered.
    static long long ChildBound(const IPdfObject& child, const char* context, const char* message);

    // Appends the rendering of a child of a container.
    static void AppendChild(std::string& out, const IPdfObject& child, const char* context,
                            const char* message);

    // Hands text out the way Render() promises: a new[] buffer of exactly its
    // bytes.
    static void Output(const std::string& text, char** out, int* length);
};
