/*
 * Stores a short int sequence in one of two layouts, told apart by the size alone: up to two
 * values lie in m_inline, and from three on those same bytes carry a pointer to an owned block.
 * Constructors fill the list through Assign, push_back changes layout through Grow, and readers go
 * through data(), which picks the layout on each call. Pointers and iterators therefore go stale
 * when push_back allocates or clear frees the block.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

// A list of ints that holds up to two in place, in 12 bytes: what identifies
// a tag's occurrence is one position, or an annotation and a position, and a
// book holds tens of thousands of them. Longer lists go to the heap. Reads
// like a std::vector<int> where callers use one.
class CInlineInts {
public:
    using value_type = int;
    using size_type = std::size_t;
    using iterator = int*;
    using const_iterator = const int*;

    CInlineInts() noexcept = default;
    CInlineInts(std::initializer_list<int> values) { Assign(values.begin(), values.size()); }
    CInlineInts(const std::vector<int>& values) { Assign(values.data(), values.size()); }
    CInlineInts(const CInlineInts& other) { Assign(other.data(), other.size()); }
    CInlineInts(CInlineInts&& other) noexcept : m_size(other.m_size)
    {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        // Size 0 puts the source back in the inline layout, so its destructor does not delete the
        // block whose address was just copied.
        other.m_size = 0;
    }
    CInlineInts& operator=(const CInlineInts& other)
    {
        if (this != &other) {
            // The copy is complete before this list changes, so a failed allocation leaves it as
            // it was; the old block goes with the copy's destructor.
            CInlineInts copy(other);
            Swap(copy);
        }
        return *this;
    }
    CInlineInts& operator=(CInlineInts&& other) noexcept
    {
        // Going through a temporary lets a self-move keep its values: they are taken out, then
        // swapped back in.
        CInlineInts taken(std::move(other));
        Swap(taken);
        return *this;
    }
    ~CInlineInts() { FreeHeap(); }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    int* data() noexcept { return OnHeap() ? Heap() : m_inline; }
    const int* data() const noexcept { return OnHeap() ? Heap() : m_inline; }
    int* begin() noexcept { return data(); }
    int* end() noexcept { return data() + m_size; }
    const int* begin() const noexcept { return data(); }
    const int* end() const noexcept { return data() + m_size; }
    int& operator[](std::size_t i) noexcept { return data()[i]; }
    const int& operator[](std::size_t i) const noexcept { return data()[i]; }
    int& front() noexcept { return data()[0]; }
    const int& front() const noexcept { return data()[0]; }
    // Needs a non-empty list: at size 0 the unsigned index wraps to 4294967295.
    int& back() noexcept { return data()[m_size - 1]; }
    const int& back() const noexcept { return data()[m_size - 1]; }

    void push_back(int value)
    {
        if (m_size < kInline) {
            m_inline[m_size++] = value;
            return;
        }
        // With two values Capacity() is kInline, so the third push allocates room for 4 and the
        // fifth doubles that to 8. After the first Grow, m_size is still 2 while m_inline already
        // holds the address, so the store must use Heap(); data() would pick the inline layout.
        if (m_size == Capacity())
            Grow();
        Heap()[m_size++] = value;
    }
    void clear() noexcept
    {
        // Must run before the size is zeroed, because OnHeap() reads the size.
        FreeHeap();
        m_size = 0;
    }

    friend bool operator==(const CInlineInts& a, const CInlineInts& b) noexcept
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const CInlineInts& a, const std::vector<int>& b) noexcept
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    // Lexicographic, with a prefix sorting first: {1, 9} < {1, 9, 0} < {2}.
    friend std::strong_ordering operator<=>(const CInlineInts& a, const CInlineInts& b) noexcept
    {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInline = 2;

    // On the heap, the block's first int holds its capacity and the list
    // follows; its address is kept in the bytes of the inline ints.
    bool OnHeap() const noexcept { return m_size > kInline; }
    // Copied bytewise because m_inline is aligned for int only, and a pointer may need more.
    int* Block() const noexcept
    {
        int* block;
        std::memcpy(&block, m_inline, sizeof block);
        return block;
    }
    int* Heap() const noexcept { return Block() + 1; }
    std::uint32_t Capacity() const noexcept
    {
        return OnHeap() ? static_cast<std::uint32_t>(Block()[0]) : kInline;
    }
    void SetBlock(int* block) noexcept { std::memcpy(m_inline, &block, sizeof block); }

    // Meant for a list under construction: it overwrites m_inline without freeing a block.
    void Assign(const int* values, std::size_t count)
    {
        if (count > kInline) {
            int* block = NewBlock(count);
            std::copy(values, values + count, block + 1);
            SetBlock(block);
        } else {
            std::copy(values, values + count, m_inline);
        }
        m_size = static_cast<std::uint32_t>(count);
    }
    static int* NewBlock(std::size_t capacity)
    {
        // Keeps capacity + 1 within an int, as the capacity is stored in one; the largest allowed
        // is 2147483646.
        if (capacity > 0x7fffffff - 1)
            throw std::bad_alloc();
        int* block = new int[capacity + 1];
        block[0] = static_cast<int>(capacity);
        return block;
    }
    void Grow()
    {
        const std::size_t capacity = static_cast<std::size_t>(Capacity()) * 2;
        int* block = NewBlock(capacity);
        // The values are copied while the old storage is intact; SetBlock comes last because it
        // overwrites the inline values or the old block's address.
        std::copy(begin(), end(), block + 1);
        FreeHeap();
        SetBlock(block);
    }
    void FreeHeap() noexcept
    {
        if (OnHeap())
            delete[] Block();
    }
    void Swap(CInlineInts& other) noexcept
    {
        std::swap(m_size, other.m_size);
        std::swap(m_inline, other.m_inline);
    }

    std::uint32_t m_size = 0;
    int m_inline[2] = {0, 0};
};
