#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <ostream>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

// An immutable string whose copies share one block. A book's tens of
// thousands of search results and requests name a handful of distinct tags,
// delimiters, fonts and values; each result holds 8 bytes in place of a
// string of its own. Reads as a `const std::basic_string&`, so callers keep
// their string code. The count is atomic: copies may live on other threads.
template <class Char>
class CBasicSharedText {
public:
    using String = std::basic_string<Char>;

    CBasicSharedText() noexcept = default;
    CBasicSharedText(String text) : m_block(text.empty() ? nullptr : new Block{{1}, std::move(text)}) {}
    CBasicSharedText(const Char* text) : CBasicSharedText(String(text)) {}
    CBasicSharedText(const CBasicSharedText& other) noexcept : m_block(other.m_block)
    {
        if (m_block)
            m_block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    CBasicSharedText(CBasicSharedText&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    CBasicSharedText& operator=(CBasicSharedText other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~CBasicSharedText()
    {
        if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
    }

    const String& str() const noexcept { return m_block ? m_block->text : Empty(); }
    operator const String&() const noexcept { return str(); }
    bool empty() const noexcept { return m_block == nullptr; }
    std::size_t size() const noexcept { return str().size(); }
    const Char* c_str() const noexcept { return str().c_str(); }
    typename String::const_iterator begin() const noexcept { return str().begin(); }
    typename String::const_iterator end() const noexcept { return str().end(); }
    // True when both hold the same block (or are both empty).
    bool SharesBlockWith(const CBasicSharedText& other) const noexcept { return m_block == other.m_block; }

    friend bool operator==(const CBasicSharedText& a, const CBasicSharedText& b) noexcept
    {
        return a.m_block == b.m_block || a.str() == b.str();
    }
    friend bool operator==(const CBasicSharedText& a, const String& b) noexcept { return a.str() == b; }
    friend bool operator==(const CBasicSharedText& a, const Char* b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const CBasicSharedText& a, const CBasicSharedText& b) noexcept
    {
        return a.str() <=> b.str();
    }
    friend std::strong_ordering operator<=>(const CBasicSharedText& a, const String& b) noexcept
    {
        return a.str() <=> b;
    }

    friend String operator+(const CBasicSharedText& a, const CBasicSharedText& b) { return a.str() + b.str(); }
    friend String operator+(const String& a, const CBasicSharedText& b) { return a + b.str(); }
    friend String operator+(String&& a, const CBasicSharedText& b) { return std::move(a) + b.str(); }
    friend String operator+(const CBasicSharedText& a, const String& b) { return a.str() + b; }
    friend String operator+(const Char* a, const CBasicSharedText& b) { return a + b.str(); }
    friend String operator+(const CBasicSharedText& a, const Char* b) { return a.str() + b; }

    // For test messages: printable ASCII as it is, anything else as \x{...}.
    friend std::ostream& operator<<(std::ostream& out, const CBasicSharedText& text)
    {
        out << '"';
        for (const Char c : text.str()) {
            const auto code = static_cast<unsigned long>(static_cast<std::make_unsigned_t<Char>>(c));
            if (code >= 0x20 && code < 0x7f && c != Char('\\'))
                out << static_cast<char>(code);
            else
                out << "\\x{" << std::hex << code << std::dec << '}';
        }
        return out << '"';
    }

private:
    struct Block {
        std::atomic<long> refs;
        const String text;
    };

    static const String& Empty() noexcept
    {
        static const String empty;
        return empty;
    }

    Block* m_block = nullptr;
};

using CSharedWText = CBasicSharedText<wchar_t>;
using CSharedText = CBasicSharedText<char>;

// One shared copy of each distinct text handed to it; a search interns the
// texts of its results so that equal texts share one block.
template <class Char>
class CBasicSharedTextPool {
public:
    using String = std::basic_string<Char>;

    CBasicSharedText<Char> Intern(std::basic_string_view<Char> text)
    {
        if (text.empty())
            return {};
        auto known = m_texts.find(text);
        if (known == m_texts.end())
            known = m_texts.emplace(String(text), CBasicSharedText<Char>(String(text))).first;
        return known->second;
    }

private:
    // Looked up by view, without a string made for each lookup.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::basic_string_view<Char> text) const noexcept
        {
            return std::hash<std::basic_string_view<Char>>()(text);
        }
    };
    std::unordered_map<String, CBasicSharedText<Char>, Hash, std::equal_to<>> m_texts;
};

using CSharedWTextPool = CBasicSharedTextPool<wchar_t>;
using CSharedTextPool = CBasicSharedTextPool<char>;
