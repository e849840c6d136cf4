#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The distribution stamp: data appended to a program file by the seller who
// distributes it, naming the affiliate whose links the program opens.
//
// File layout, all integers little-endian:
//
//   ... program ... | stamp (from offset S) | "TGSMSTMP" | S (64-bit)
//
// The stamp: magic 0x11EEDD11, signature (32-bit), three strings (the second
// is the affiliate identifier), two 32-bit values, then zero or more entries,
// each starting at the next multiple of 18 bytes counted from S, and zero
// padding to a multiple of 18 bytes. A string is a 32-bit byte length and
// that many bytes. An entry is a 32-bit byte length and a UTF-16LE name of
// that many bytes, one byte, two strings, and two blocks of data (each a
// 32-bit length and that many bytes).
//
// The file is untrusted: anything that does not fit the layout exactly, or a
// signature other than the edition code, is read as no stamp.
struct DistributionStampEntry {
    std::u16string name;
    std::uint8_t kind = 0;
    std::string text1;
    std::string text2;
    std::string data1;
    std::string data2;
};

struct DistributionStamp {
    static constexpr std::uint32_t kMagic = 0x11EEDD11;
    static constexpr std::size_t kAlignment = 18;
    static constexpr char kTrailerMagic[] = "TGSMSTMP"; // without its terminating zero
    static constexpr std::size_t kTrailerSize = 16;
    // Far above what a seller writes; a larger stamp is not read at all.
    static constexpr std::size_t kMaxSize = 1 << 20;

    std::uint32_t signature = 0;
    std::string text1;
    std::string affiliateId;
    std::string text3;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::vector<DistributionStampEntry> entries;
};

// The stamp held in `bytes` (from S up to the trailer), or none when they do
// not hold exactly one well-formed stamp with that signature.
std::optional<DistributionStamp> ParseDistributionStamp(std::span<const std::uint8_t> bytes,
                                                        std::uint32_t editionCode) noexcept;

// The stamp of a program file; none when it has no valid one or cannot be
// read. Reads the trailer and at most DistributionStamp::kMaxSize bytes.
std::optional<DistributionStamp> ReadDistributionStamp(const std::filesystem::path& program,
                                                       std::uint32_t editionCode) noexcept;

// The stamp of the running program's own file.
std::optional<DistributionStamp> ReadOwnDistributionStamp(std::uint32_t editionCode) noexcept;
