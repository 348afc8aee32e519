/*
 * Writes the door bulletin as text without colour codes: banner, headings, the handled doors with
 * their counts, a rule and the grand total. The total is taken from the configuration, not added
 * up here, so it must be up to date before the call.
 */
#include "doors/plain_bulletin.h"

#include "doors/banner.h"
#include "doors/channel_plan.h"

namespace molven {
namespace {

constexpr std::int16_t kChannel = ChannelPlan::kPlainBulletin;
constexpr std::int16_t kBufferLength = 255;

}  // namespace

void writePlainBulletin(Run& run, const Configuration& configuration, const DoorTable& doors) {
  using namespace banner;
  LineWriter& writer = run.writer;
  const LinesTo line{writer, kChannel};
  const Text blank = " ";

  run.channels.openChannel(configuration.plainBulletinPath, kChannel, kBufferLength, OpenMode::Output);
  line({spaceRun(kTitleIndent), kTitle, kBeta, "   @", kHomeBoard});
  line({spaceRun(kCreditIndent), "By ", kAuthor, " (", kAuthorNodeAddress, ")"});
  line({blank});
  line({blank});
  line({blank});
  line({kHeading, " Doors"});
  line({kUsedAsOf, writer.dateText(), kAt, configuration.boardName, ":"});
  line({blank});
  line({blank});
  line({spaceRun(kCounterIndent), kCounterTitle});
  line({spaceRun(kCounterIndent), kTildes});
  line({blank});

  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    const Text& name = doors.names[static_cast<std::size_t>(door)];
    const Count count = doors.counts[static_cast<std::size_t>(door)];
    // A name of 10 bytes gets 21 - 10 + 6 = 17 spaces, so with the indent of 18 the count follows
    // 45 bytes. A name over 27 bytes fails here, before any of its door's line is written.
    const Text pad = doorNamePad(name);
    writer.selectChannel(kChannel);
    writer.writeText(joinTexts(joinTexts(spaceRun(kDoorIndent), name), pad), ItemEnding::None);
    writer.writeNumber(count, ItemEnding::LineEnd);
    // Name and count go out a second time, without indent or pad: the zone ending separates them
    // instead.
    writer.writeText(name, ItemEnding::NextZone);
    writer.writeNumber(count, ItemEnding::LineEnd);
  }

  writer.selectChannel(kChannel);
  writer.writeText(spaceRun(kDoorIndent), ItemEnding::None);
  // The hyphens leave the line open; the blank after them ends it.
  for (int i = 0; i < kRuleLength; ++i) writer.writeText("-", ItemEnding::None);
  writer.writeText(blank, ItemEnding::LineEnd);

  writer.selectChannel(kChannel);
  writer.writeText(kTotalText, ItemEnding::None);
  writer.writeNumber(configuration.grandTotal, ItemEnding::None);
  writer.writeText(kTimes, ItemEnding::LineEnd);
}

}  // namespace molven
