/*
 * Writes the door listing as uncoloured text and copies each row's name and count to the console.
 * renderListing drives a PlainListing through the heading, rows, rule and total, and both outputs
 * go through the run's one LineWriter. The channel is opened first and is not closed here, only
 * marked whole once the total is written.
 */
#include "bulletins/plain_bulletin.h"

#include "board/channel_plan.h"
#include "bulletins/banner.h"
#include "bulletins/listing.h"
#include "textfiles/text_helpers.h"

namespace molven {
namespace {

constexpr std::int16_t kChannel = ChannelPlan::kPlainBulletin;
constexpr std::int16_t kBufferLength = 255;
/// A blank line holds one space.
constexpr std::string_view kBlank = " ";

/// The listing as plain text; each row is echoed on the console.
class PlainListing final : public ListingRenderer {
 public:
  explicit PlainListing(LineWriter& writer) : writer_(writer) {}

  void heading(const Text& boardName) override {
    using namespace banner;
    line({spaceRun(kTitleIndent), kTitle, kBeta, "   @", kHomeBoard});
    line({spaceRun(kCreditIndent), "By ", kAuthor, " (", kAuthorNodeAddress, ")"});
    line({kBlank});
    line({kBlank});
    line({kBlank});
    line({kHeading, " Doors"});
    line({kUsedAsOf, writer_.dateText(), kAt, boardName, ":"});
    line({kBlank});
    line({kBlank});
    line({spaceRun(kCounterIndent), kCounterTitle});
    line({spaceRun(kCounterIndent), kTildes});
    line({kBlank});
  }
  void row(const ListingRow& row) override {
    // A 5-byte name comes with a 22-byte pad, so the count item starts after 18 + 27 = 45 bytes
    // whatever the name's length.
    writer_.channel(kChannel)
        .text(joinTexts(joinTexts(spaceRun(kRowIndent), row.name), row.pad))
        .number(row.count, ItemEnding::LineEnd);
    // The echo: the name in its print zone, then the count.
    writer_.console().text(row.name, ItemEnding::NextZone).number(row.count, ItemEnding::LineEnd);
  }
  void rule() override { line({spaceRun(kRowIndent), kRule, kBlank}); }
  void total(Count grandTotal) override {
    writer_.channel(kChannel)
        .text(banner::kTotalText)
        .number(grandTotal)
        .text(banner::kTimes, ItemEnding::LineEnd);
  }

 private:
  // The default argument is evaluated at the call, so a failure names the heading or rule line
  // that asked for the write, not this helper.
  void line(std::initializer_list<std::string_view> items, const Where& where = Where::current()) {
    writer_.channel(kChannel, where).line(items, where);
  }

  LineWriter& writer_;
};

}  // namespace

void writePlainBulletin(Run& run, const Configuration& configuration, const DoorTable& doors) {
  run.channels.openChannel(configuration.plainBulletinPath, kChannel, kBufferLength,
                           OpenMode::Output);
  PlainListing plain(run.writer);
  renderListing(configuration, doors, plain);
  // An exception from renderListing skips this mark, so a listing cut short is not marked whole.
  run.channels.markWhole(kChannel);  // published at the run's end, or by the failure exit
}

}  // namespace molven
