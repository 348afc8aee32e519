#pragma once
// The listing both bulletins show: a heading with the board name and the date, one row per door
// (its name, the pad that lines the counts up, its count), the rule under the rows and the grand
// total. `renderListing` hands a renderer these parts in that order; a renderer is one format of
// the bulletin and decides its lines, colours and the console echo.

#include <cstdint>
#include <string_view>

#include "board/door_table.h"
#include "core/values.h"

namespace molven {

/// The spaces before each row and before the rule.
inline constexpr std::int16_t kRowIndent = 18;
/// The rule under the rows.
inline constexpr std::string_view kRule = "-----------------------------";
/// The bytes a door name and its pad fill.
inline constexpr std::int16_t kPaddedNameLength = 27;

/// One door's row.
struct ListingRow {
  int door;  ///< 1 to the doors handled, in order
  std::string_view name;
  Text pad;  ///< the spaces that bring the name to kPaddedNameLength bytes
  Count count;
};

/// One format of the listing. Each call writes its part; a failure ends the run.
class ListingRenderer {
 public:
  virtual ~ListingRenderer() = default;
  /// The lines above the rows, the dated one with today's date taken as it is written.
  virtual void heading(const Text& boardName) = 0;
  virtual void row(const ListingRow& row) = 0;
  virtual void rule() = 0;
  virtual void total(Count grandTotal) = 0;
};

/// The spaces after a door name that bring it to kPaddedNameLength bytes; a longer name fails
/// with 5.
Text doorNamePad(std::string_view name, const Where& where = Where::current());

/// Gives `renderer` the heading, the row of each door handled, the rule and the total. A row's
/// pad is worked out just before the row is rendered, so a name too long ends the run with the
/// rows before it written.
void renderListing(const Configuration& configuration, const DoorTable& doors,
                   ListingRenderer& renderer);

}  // namespace molven
