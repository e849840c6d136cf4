#pragma once

#include "pdf/objects/PdfObject.h"
#include "pdf/objects/SmallObjectPool.h"

#include <string>
#include <string_view>

// A PDF name, held without its leading slash and with #xx escapes resolved.
class CPdfName : public IPdfObject, public IPdfString, public IPdfRenderable, public CPooledObject {
public:
    CPdfName() = default;
    explicit CPdfName(std::string_view name) : m_name(name) {}

    PdfObjectType GetType() const override { return PdfObjectType::Name; }
    std::unique_ptr<IPdfObject> Clone() const override;

    int GetMaxRenderingLen() const override;
    void Render(char** out, int* length) const override;
    void AppendRendering(std::string& out) const override;

    const char* GetString() const override { return m_name.c_str(); }
    int GetLength() const override { return static_cast<int>(m_name.size()); }
    void Clear() override { m_name.clear(); }

    void SetName(std::string_view name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    // Reads "/name" at the start of buf.
    static std::unique_ptr<CPdfName> ParseFromBuf(const char* buf, int length, int& consumed);

    // The rendered form of a name text ("/" and escapes), shared with the
    // dictionary, which renders its keys this way.
    static std::string Escape(std::string_view name);

private:
    std::string m_name;
};
