/*
 * Renders the door listing with inline AVATAR codes on one output channel. renderListing calls an
 * AvatarListing for the heading, the rows, the rule and the total, and each call passes its bytes
 * straight to the run's LineWriter, so the order of the calls is the order of the output. No
 * colour is remembered between calls: each coloured piece carries its own attribute code. The
 * channel must be open before the first call.
 */
#include "bulletins/avatar_bulletin.h"

#include <array>

#include "board/channel_plan.h"
#include "bulletins/banner.h"
#include "bulletins/listing.h"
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

/// The attributes the rows take in turn, door 1 the first, door 8 the first again.
constexpr std::array<std::int16_t, 7> kColourCycle = {0x89, 0x8F, 0x8C, 0x8D, 0x8B, 0x8A, 0x8E};

/// The listing in AVATAR colours.
class AvatarListing final : public ListingRenderer {
 public:
  // The three-byte prefix is joined once here and colour() adds one byte to it, so colour(0x8E)
  // yields the bytes 16 01 10 8E.
  explicit AvatarListing(LineWriter& writer)
      : writer_(writer),
        prefix_(joinTexts(joinTexts(charText(kCommand), charText(kSetAttribute)),
                          charText(kAttributeEscape))) {}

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
    // Doors count from 1, so one is taken off before the modulus: door 9 gives 8 % 7 = 1, which is
    // 0x8F.
    const std::int16_t attribute =
        kColourCycle[static_cast<std::size_t>(row.door - 1) % kColourCycle.size()];
    // The colour code stays outside the name and its pad, which fill 27 bytes between them, so it
    // does not shift the counts.
    const Text indent = joinTexts(spaceRun(kRowIndent), colour(attribute));
    writer_.channel(kChannel)
        .text(joinTexts(indent, joinTexts(row.name, row.pad)))
        .number(row.count, ItemEnding::LineEnd);
  }
  void rule() override { line({joinTexts(spaceRun(kRowIndent), colour(0x83)), kRule, ""}); }
  void total(Count grandTotal) override {
    // Blink comes after its colour because setting an attribute replaces the current one, blink
    // included. The 0x8F after the number therefore ends the blinking before the last words.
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
};

}  // namespace

void writeAvatarBulletin(Run& run, const Configuration& configuration, const DoorTable& doors) {
  run.channels.openChannel(configuration.avatarBulletinPath, kChannel, -1, OpenMode::Output);
  AvatarListing avatar(run.writer);
  renderListing(configuration, doors, avatar);
  run.channels.closeChannel(kChannel);
}

}  // namespace molven
