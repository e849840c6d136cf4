#pragma once

#include <atomic>
#include <string>

// The code map of a composite font. Only the Identity CMaps exist: each
// two-byte code is the CID of the same value, and the content-stream reader
// does that decoding itself, so a CMap carries its identity and writing mode.
// Reference counted: created with a count of 1; Release() at 0 destroys it.
// The count is atomic: the CMap cache hands one CMap to the documents of
// several threads.
class CMap {
public:
    // "Identity" and "Identity-H" (horizontal) or "Identity-V" (vertical);
    // any other name raises PdfExcpt.
    static CMap* parse(const std::string& collection, const std::string& cmapName);

    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    void AddRef() { ++m_refCount; }
    void Release();
    int GetRefCount() const { return m_refCount.load(); }

    const std::string& GetCollection() const { return m_collection; }
    const std::string& GetCMapName() const { return m_cmapName; }
    int GetWMode() const { return m_wMode; } // 0 horizontal, 1 vertical

private:
    CMap(std::string collection, std::string cmapName, int wMode);
    ~CMap() = default;

    std::string m_collection;
    std::string m_cmapName;
    int m_wMode;
    std::atomic<int> m_refCount{1};
};
