#pragma once
// FNV-1a, the hash molven names things by: a report's source file, a long name of its own files.

#include <cstdint>
#include <string_view>

namespace molven {

/// The offset basis and prime of FNV-1a for a hash of `Hash`'s width (32 or 64 bits).
template <typename Hash>
struct Fnv1aParameters;
template <>
struct Fnv1aParameters<std::uint32_t> {
  static constexpr std::uint32_t kOffsetBasis = 2166136261u;
  static constexpr std::uint32_t kPrime = 16777619u;
};
template <>
struct Fnv1aParameters<std::uint64_t> {
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325u;
  static constexpr std::uint64_t kPrime = 0x100000001b3u;
};

/// FNV-1a of the bytes of `text`, `Hash`'s width.
template <typename Hash>
constexpr Hash fnv1a(std::string_view text) {
  Hash hash = Fnv1aParameters<Hash>::kOffsetBasis;
  for (const char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= Fnv1aParameters<Hash>::kPrime;
  }
  return hash;
}

}  // namespace molven
