/*
 * Writes the door bulletin with AVATAR codes: a screen clear, the banner and headings, one
 * coloured line for each handled door, a rule and the grand total. Whole lines go through `line`;
 * those that mix text and numbers select the channel, then add pieces until one ends the line.
 * Door colours come from the run's colour list, whose reading position each door moves on.
 */
#include "doors/avatar_bulletin.h"

#include "doors/banner.h"
#include "doors/channel_plan.h"

namespace molven {
namespace {

constexpr std::int16_t kChannel = ChannelPlan::kAvatarBulletin;

// AVATAR codes.
constexpr std::int16_t kClearScreen = 0x0C;
constexpr std::int16_t kCommand = 0x16;
constexpr std::int16_t kSetAttribute = 0x01;
constexpr std::int16_t kBlink = 0x02;
constexpr std::int16_t kAttributeEscape = 0x10;

}  // namespace

void writeAvatarBulletin(Run& run, const Configuration& configuration, const DoorTable& doors) {
  using namespace banner;
  LineWriter& writer = run.writer;
  const LinesTo line{writer, kChannel};

  run.channels.openChannel(configuration.avatarBulletinPath, kChannel, -1, OpenMode::Output);
  // These are the bytes 0x16, 0x01 and 0x10, so `colour(0x8E)` gives 16 01 10 8E.
  const Text prefix =
      joinTexts(joinTexts(charText(kCommand), charText(kSetAttribute)), charText(kAttributeEscape));
  // The colour prefix and one attribute byte.
  auto colour = [&prefix](std::int16_t attribute) { return joinTexts(prefix, charText(attribute)); };

  line({charText(kClearScreen)});
  line({spaceRun(kTitleIndent), colour(0x8E), kTitle, colour(0x86), kBeta, "   ", colour(0x89),
        "@", colour(0x8B), kHomeBoard});
  line({spaceRun(kCreditIndent), colour(0x82), "By", colour(0x8D), " ", kAuthor, "(",
        colour(0x8C), kAuthorNodeAddress, colour(0x8D), ")"});
  line({""});
  line({""});
  line({""});
  line({colour(0x8E), kHeading, colour(0x89), " Doors"});
  line({colour(0x8E), kUsedAsOf, colour(0x8B), writer.dateText(), colour(0x8E), kAt,
        colour(0x8D), configuration.boardName});
  line({""});
  line({""});
  line({spaceRun(kCounterIndent), colour(0x8C), kCounterTitle});
  line({spaceRun(kCounterIndent), colour(0x8A), kTildes});
  line({""});

  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    const Text item = run.colourList.readListItem();
    // True at doors 7, 14 and so on: 7 / 7 is 1, while 8 / 7 leaves a fraction. The item is read
    // before the rewind, so door 7 keeps its own and door 8 reads from the rewound list.
    if (wholePart(static_cast<Count>(door) / 7.0f) == static_cast<Count>(door) / 7.0f) {
      run.colourList.rewindList();
    }
    const Text& name = doors.names[static_cast<std::size_t>(door)];
    const Text pad = doorNamePad(name);
    writer.selectChannel(kChannel);
    // The bare prefix stands right before `item`, which must therefore supply the attribute byte;
    // without it the name's first byte would be taken as the colour.
    writer.writeText(joinTexts(joinTexts(joinTexts(spaceRun(kDoorIndent), prefix), item),
                               joinTexts(name, pad)),
                     ItemEnding::None);
    writer.writeNumber(doors.counts[static_cast<std::size_t>(door)], ItemEnding::LineEnd);
  }

  writer.selectChannel(kChannel);
  writer.writeText(joinTexts(spaceRun(kDoorIndent), colour(0x83)), ItemEnding::None);
  for (int i = 0; i < kRuleLength; ++i) writer.writeText("-", ItemEnding::None);
  writer.writeText("", ItemEnding::LineEnd);

  writer.selectChannel(kChannel);
  writer.writeText(joinTexts(colour(0x8F), kTotalText), ItemEnding::None);
  // Blink follows the colour code so that it applies to the total.
  writer.writeText(joinTexts(colour(0x8C), joinTexts(charText(kCommand), charText(kBlink))),
                   ItemEnding::None);
  writer.writeNumber(configuration.grandTotal, ItemEnding::None);
  writer.writeText(joinTexts(colour(0x8F), " times!"), ItemEnding::LineEnd);
  run.channels.closeChannel(kChannel);
}

}  // namespace molven
