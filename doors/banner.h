#pragma once
// The texts both bulletins share: the banner, the credit, the headings, and the pad that lines
// up the counts after the door names.

#include <string_view>

#include <initializer_list>

#include "textio/line_writer.h"
#include "textio/text.h"
#include "textio/text_helpers.h"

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
/// Spaces before the title, the credit, the counter title and the door lines.
inline constexpr std::int16_t kTitleIndent = 22;
inline constexpr std::int16_t kCreditIndent = 20;
inline constexpr std::int16_t kCounterIndent = 24;
inline constexpr std::int16_t kDoorIndent = 18;
/// The hyphens of the rule under the door lines.
inline constexpr int kRuleLength = 29;

/// The spaces after a door name that bring it to 27 bytes; a longer name fails with 5.
inline Text doorNamePad(std::string_view name, const Where& where = Where::current()) {
  const std::int16_t spare = static_cast<std::int16_t>(21 - textLength(name));
  return spaceRun(toInt16(static_cast<Count>(spare) + 6, where), where);
}

/// Writes whole lines to a bulletin's channel: each call is one statement of the items in order,
/// the last one ending the line.
struct LinesTo {
  LineWriter& writer;
  std::int16_t channel;

  void operator()(std::initializer_list<std::string_view> items,
                  const Where& where = Where::current()) const {
    writer.selectChannel(channel, where);
    const std::string_view* last = items.end() - 1;
    for (const std::string_view* item = items.begin(); item != last; ++item) {
      writer.writeText(*item, ItemEnding::None, where);
    }
    writer.writeText(*last, ItemEnding::LineEnd, where);
  }
};

}  // namespace molven::banner
