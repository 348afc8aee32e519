/*
 * Checks the order and content of the parts renderListing hands to a renderer. A recording
 * renderer turns each call into one string, so a whole listing is compared as a list of strings.
 * The tests fill the configuration and the door table by hand and read no files.
 */
#include "bulletins/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failure_of.h"

namespace molven {
namespace {

using testing::failureOf;

// A renderer that notes each part it is given, one line a part.
class RecordingRenderer final : public ListingRenderer {
 public:
  void heading(const Text& boardName) override { parts.push_back("heading " + boardName); }
  void row(const ListingRow& row) override {
    // The bars mark where the padding starts and ends, so a missing or extra blank shows up in the
    // comparison.
    parts.push_back("row " + std::to_string(row.door) + " " + Text(row.name) + "|" + row.pad +
                    "| " + std::to_string(static_cast<int>(row.count)));
  }
  void rule() override { parts.push_back("rule"); }
  void total(Count grandTotal) override {
    parts.push_back("total " + std::to_string(static_cast<int>(grandTotal)));
  }

  std::vector<std::string> parts;
};

// Puts an unused entry in front, so that the first door given becomes door 1.
DoorTable tableOf(const std::vector<DoorEntry>& doors) {
  DoorTable table;
  table.entries.push_back({});  // entry 0 is never used
  table.entries.insert(table.entries.end(), doors.begin(), doors.end());
  return table;
}

TEST(Listing, GivesTheHeadingEachRowPaddedTo27BytesTheRuleAndTheTotal) {
  Configuration configuration;
  configuration.boardName = "Main Board";
  configuration.doorCount = 2.75f;  // a fractional count lists doors 1 to its whole part
  configuration.grandTotal = 9;
  const DoorTable doors =
      tableOf({{"Door One", "c1.cnt", 2}, {Text(27, 'n'), "c2.cnt", 7}, {"Door Three", "", 0}});
  RecordingRenderer renderer;
  renderListing(configuration, doors, renderer);
  EXPECT_EQ(renderer.parts, (std::vector<std::string>{
                                "heading Main Board", "row 1 Door One|" + Text(19, ' ') + "| 2",
                                "row 2 " + Text(27, 'n') + "|| 7", "rule", "total 9"}));
}

TEST(Listing, ANameOver27BytesFailsWithTheRowsBeforeItRendered) {
  Configuration configuration;
  configuration.doorCount = 3;
  const DoorTable doors =
      tableOf({{"", "c1.cnt", 1}, {Text(28, 'n'), "c2.cnt", 1}, {"Door Three", "c3.cnt", 1}});
  // Declared outside the lambda, so the parts recorded before the failure can still be read.
  RecordingRenderer renderer;
  EXPECT_EQ(failureOf([&] { renderListing(configuration, doors, renderer); }), 5);
  EXPECT_EQ(renderer.parts,
            (std::vector<std::string>{"heading ", "row 1 |" + Text(27, ' ') + "| 1"}));
}

}  // namespace
}  // namespace molven
