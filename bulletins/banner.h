#pragma once
// The texts both bulletins' headings and totals are made of.

#include <cstdint>
#include <string_view>

namespace molven::banner {

inline constexpr std::string_view kTitle = "MOLVEN V.10";
/// The beta sign of code page 437.
inline constexpr std::string_view kBeta = "\xE1";
inline constexpr std::string_view kHomeBoard = "Quillpond";
inline constexpr std::string_view kAuthor = "Tavin Orloquist";
/// The author's network node address, shown in both credit lines.
inline constexpr std::string_view kAuthorNodeAddress = "1:999/999";
inline constexpr std::string_view kHeading = "        These are the number of times that the";
inline constexpr std::string_view kUsedAsOf = "    have been used as of ";
inline constexpr std::string_view kAt = " at ";
inline constexpr std::string_view kCounterTitle = "DOOR USAGE COUNTER";
inline constexpr std::string_view kTildes = "~~~~~~~~~~~~~~~~~~";
inline constexpr std::string_view kTotalText = "            Doors have been used a total of ";
inline constexpr std::string_view kTimes = "times!";
/// Spaces before the title, the credit and the counter title.
inline constexpr std::int16_t kTitleIndent = 22;
inline constexpr std::int16_t kCreditIndent = 20;
inline constexpr std::int16_t kCounterIndent = 24;

}  // namespace molven::banner
