#include "bulletins/avatar_bulletin.h"

#include "board/channel_plan.h"
#include "bulletins/banner.h"
#include "bulletins/listing.h"
#include "textfiles/field_reader.h"
#include "textfiles/text_helpers.h"

namespace molven {
namespace {

constexpr std::int16_t kChannel = ChannelPlan::kAvatarBulletin;

// AVATAR codes.
constexpr std::int16_t kClearScreen = 0x0C;
constexpr std::int16_t kCommand = 0x16;
constexpr std::int16_t kSetAttribute = 0x01;
constexpr std::int16_t kBlink = 0x02;
constexpr std::int16_t kAttributeEscape = 0x10;

/// The colours the rows take in turn: seven quoted one-byte items, read as a built-in list.
constexpr std::string_view kColourCycle =
    " \"\x89\",\"\x8F\",\"\x8C\",\"\x8D\",\"\x8B\",\"\x8A\",\"\x8E\"";
/// Rows in one turn of the cycle.
constexpr int kColoursInCycle = 7;

/// The listing in AVATAR colours.
class AvatarListing final : public ListingRenderer {
 public:
  explicit AvatarListing(LineWriter& writer)
      : writer_(writer),
        prefix_(joinTexts(joinTexts(charText(kCommand), charText(kSetAttribute)),
                          charText(kAttributeEscape))),
        colours_(kColourCycle) {}

  void heading(const Text& boardName) override {
    using namespace banner;
    line({charText(kClearScreen)});
    line({spaceRun(kTitleIndent), colour(0x8E), kTitle, colour(0x86), kBeta, "   ", colour(0x89),
          "@", colour(0x8B), kHomeBoard});
    line({spaceRun(kCreditIndent), colour(0x82), "By", colour(0x8D), " ", kAuthor, "(",
          colour(0x8C), kAuthorNodeAddress, colour(0x8D), ")"});
    line({""});
    line({""});
    line({""});
    line({colour(0x8E), kHeading, colour(0x89), " Doors"});
    line({colour(0x8E), kUsedAsOf, colour(0x8B), writer_.dateText(), colour(0x8E), kAt,
          colour(0x8D), boardName});
    line({""});
    line({""});
    line({spaceRun(kCounterIndent), colour(0x8C), kCounterTitle});
    line({spaceRun(kCounterIndent), colour(0x8A), kTildes});
    line({""});
  }
  void row(const ListingRow& row) override {
    const Text item = colours_.readListItem();
    if (row.door % kColoursInCycle == 0) colours_.rewindList();  // the next row starts the cycle
    const Text indent = joinTexts(joinTexts(spaceRun(kRowIndent), prefix_), item);
    writer_.channel(kChannel)
        .text(joinTexts(indent, joinTexts(row.name, row.pad)))
        .number(row.count, ItemEnding::LineEnd);
  }
  void rule() override { line({joinTexts(spaceRun(kRowIndent), colour(0x83)), kRule, ""}); }
  void total(Count grandTotal) override {
    writer_.channel(kChannel)
        .text(joinTexts(colour(0x8F), banner::kTotalText))
        .text(joinTexts(colour(0x8C), joinTexts(charText(kCommand), charText(kBlink))))
        .number(grandTotal)
        .text(joinTexts(colour(0x8F), joinTexts(" ", banner::kTimes)), ItemEnding::LineEnd);
  }

 private:
  /// The colour prefix and one attribute byte.
  Text colour(std::int16_t attribute) const { return joinTexts(prefix_, charText(attribute)); }
  void line(std::initializer_list<std::string_view> items, const Where& where = Where::current()) {
    writer_.channel(kChannel, where).line(items, where);
  }

  LineWriter& writer_;
  const Text prefix_;
  BuiltInList colours_;
};

}  // namespace

void writeAvatarBulletin(Run& run, const Configuration& configuration, const DoorTable& doors) {
  run.channels.openChannel(configuration.avatarBulletinPath, kChannel, -1, OpenMode::Output);
  AvatarListing avatar(run.writer);
  renderListing(configuration, doors, avatar);
  run.channels.closeChannel(kChannel);
}

}  // namespace molven
