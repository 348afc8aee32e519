// The web page of a bulletin as a real browser draws it: Debian's chromium, headless, takes a
// screenshot of a known bulletin's page, and the test reads the colours of known character cells
// back from its pixels.

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/view/history_text.h"

namespace molven::view {
namespace {

using molven::testing::readFile;

/// The browser.
constexpr char kChromium[] = "/usr/bin/chromium";

/// A known bulletin. Before its clear, a row of red blocks that the page must not show; then, as
/// in molven's bulletin, an empty first line; then
///   row 0: 80 bright white full blocks, by which the test finds the grid;
///   row 1: the cells of kCells, then "<b>&amp;" in white and a bright cyan block;
///   row 2: nothing;
///   row 3: one bright white full block, by which the test finds the row pitch.
constexpr char kBulletin[] =
    "\x16\x01\x10\x8C\x19\xDB\x50\r\n"
    "\x0C\r\n"
    "\x16\x01\x10\x8F\x19\xDB\x50\r\n"
    "\x16\x01\x10\x8E\xDB"          // 0: yellow block
    "\x16\x01\x10\x8C\x16\x02\xDB"  // 1: bright red block, blinking
    "\x16\x01\x10\x9F "             // 2: blank on blue
    "\x16\x01\x10\x87 "             // 3: blank on black
    "\x16\x01\x10\x8A\xC4"          // 4: bright green horizontal line
    "\x16\x01\x10\x8DM"             // 5: bright magenta letter
    "\x16\x01\x9E\xDB"              // 6: yellow block on blue, blinking
    "\x16\x01\x10\x8F<b>&amp;"      // 7 to 14: markup characters as text
    "\x16\x01\x10\x8B\xDB\r\n"      // 15: bright cyan block
    "\r\n"
    "\x16\x01\x10\x8F\xDB\r\n";

/// A colour on the screen.
struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

/// Shows a colour as #rrggbb in a failure message.
void PrintTo(const Rgb& rgb, std::ostream* out) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  *out << text;
}

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kBrightGreen{0x55, 0xFF, 0x55};
constexpr Rgb kBrightRed{0xFF, 0x55, 0x55};
constexpr Rgb kBrightMagenta{0xFF, 0x55, 0xFF};
constexpr Rgb kBrightCyan{0x55, 0xFF, 0xFF};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kBrightBlue{0x55, 0x55, 0xFF};

/// A screenshot, read from its PNG file.
class Image {
 public:
  /// Reads the PNG file at `path`; an empty image when it cannot.
  explicit Image(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
      ADD_FAILURE() << "cannot read " << path << ": " << png.message;
      return;
    }
    png.format = PNG_FORMAT_RGB;
    pixels_.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels_.data(), 0, nullptr) == 0) {
      ADD_FAILURE() << "cannot decode " << path << ": " << png.message;
      pixels_.clear();
      return;
    }
    width_ = static_cast<int>(png.width);
    height_ = static_cast<int>(png.height);
  }

  int width() const { return width_; }
  int height() const { return height_; }

  /// The colour at (`x`, `y`), which must be inside the image.
  Rgb at(int x, int y) const {
    const std::size_t offset = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                    static_cast<std::size_t>(x));
    return {pixels_[offset], pixels_[offset + 1], pixels_[offset + 2]};
  }

 private:
  std::vector<std::uint8_t> pixels_;  ///< three bytes a pixel, row by row
  int width_ = 0;
  int height_ = 0;
};

/// Where the character cells lie in a screenshot.
struct Grid {
  double left = 0;         ///< x of column 0's left edge
  double top = 0;          ///< y of row 0's full block's top edge
  double cellWidth = 0;    ///< width of a column
  double pitch = 0;        ///< distance from one row to the next
  double blockHeight = 0;  ///< height of a full block, the part of a row a cell's colours fill
};

/// The first y at or below `from` where (`x`, y) is white; the image's height when there is none.
int nextWhite(const Image& image, int x, int from) {
  int y = from;
  while (y < image.height() && !(image.at(x, y) == kWhite)) {
    ++y;
  }
  return y;
}

/// Finds the grid from the known bulletin's rows 0 and 3.
Grid findGrid(const Image& image) {
  Grid grid;
  int top = 0;
  for (int x = 0; x < image.width(); ++x) {
    const int y = nextWhite(image, x, 0);
    if (y < image.height() && (top == 0 || y < top)) {
      top = y;
    }
  }
  // The blocks' shared edges may fall between pixels and blend: the row's extent is from its
  // first white pixel to its last.
  const int middle = top + 4;
  int left = 0;
  while (left < image.width() && !(image.at(left, middle) == kWhite)) {
    ++left;
  }
  int right = image.width();
  while (right > left && !(image.at(right - 1, middle) == kWhite)) {
    --right;
  }
  const int x = left + 2;
  int bottom = top;
  while (bottom < image.height() && image.at(x, bottom) == kWhite) {
    ++bottom;
  }
  const int rowThree = nextWhite(image, left + 2, bottom);
  grid.left = left;
  grid.top = top;
  grid.cellWidth = (right - left) / 80.0;
  grid.blockHeight = bottom - top;
  grid.pitch = (rowThree - top) / 3.0;
  return grid;
}

/// The pixels of one character cell, a pixel in from its edges.
struct Cell {
  const Image& image;
  int x0, y0, x1, y1;  ///< the inner rectangle, x1 and y1 excluded

  /// The colour at the cell's centre.
  Rgb centre() const { return image.at((x0 + x1) / 2, (y0 + y1) / 2); }
  /// How many of the cell's pixels are `colour`.
  int count(Rgb colour) const {
    int found = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        found += image.at(x, y) == colour ? 1 : 0;
      }
    }
    return found;
  }
  /// The number of pixels in the cell.
  int size() const { return (x1 - x0) * (y1 - y0); }
};

/// The cell at `column`, `row` of `grid`.
Cell cellAt(const Image& image, const Grid& grid, int column, int row) {
  const double x = grid.left + column * grid.cellWidth;
  const double y = grid.top + row * grid.pitch;
  return {image, static_cast<int>(x) + 1, static_cast<int>(y) + 1,
          static_cast<int>(x + grid.cellWidth) - 1, static_cast<int>(y + grid.blockHeight) - 1};
}

/// Runs `argv` with stdout to `out`, stderr to `err` and `home` as its home, settings and cache
/// folder; its exit status, -1 when it did not exit.
int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& out,
               const std::filesystem::path& err, const std::filesystem::path& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr) {
      _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A scratch folder with the known bulletin's page in it, and the browser to draw it.
class BrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "molven-page-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "bulletin.avt", std::ios::binary) << kBulletin;
    ASSERT_EQ(runProgram({MOLVEN_VIEW_BINARY, "--html", (dir_ / "bulletin.avt").string()},
                         dir_ / "bulletin.html", dir_ / "view.err", dir_),
              0)
        << readFile(dir_ / "view.err");
    ASSERT_TRUE(std::filesystem::exists(kChromium)) << kChromium << " is missing";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// The page as the browser draws it with the blink's clock stopped `milliseconds` into its
  /// one-second cycle, asking for reduced motion or not. A browser's own clock runs at its own
  /// pace under load, so the test stops the page's animation at a known point with a style of its
  /// own; the colours and the blink itself are the page's.
  Image screenshot(int milliseconds, bool reducedMotion) const {
    const std::string name = std::to_string(milliseconds) + (reducedMotion ? "-still" : "-moving");
    std::string page = readFile(dir_ / "bulletin.html");
    const std::size_t headEnd = page.find("</head>");
    EXPECT_NE(headEnd, std::string::npos);
    page.insert(headEnd, "<style>.k { animation-play-state: paused; animation-delay: -" +
                             std::to_string(milliseconds) + "ms; }</style>\n");
    const std::filesystem::path html = dir_ / ("page-" + name + ".html");
    std::ofstream(html, std::ios::binary) << page;
    return draw(html, name, "860,160", reducedMotion);
  }

  /// The page at `html` as the browser draws it in a window of `size` ("WIDTH,HEIGHT"), asking for
  /// reduced motion or not; `name` tells its files apart.
  Image draw(const std::filesystem::path& html, const std::string& name, const std::string& size,
             bool reducedMotion) const {
    const std::filesystem::path shot = dir_ / ("shot-" + name + ".png");
    std::vector<std::string> argv = {kChromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + (dir_ / ("profile-" + name)).string(),
                                     "--window-size=" + size,
                                     "--force-device-scale-factor=1",
                                     "--hide-scrollbars",
                                     "--screenshot=" + shot.string(),
                                     "file://" + html.string()};
    if (reducedMotion) {
      argv.insert(argv.end() - 1, "--force-prefers-reduced-motion");
    }
    // The sandbox cannot start as root; as anyone else it stays on.
    if (geteuid() == 0) {
      argv.insert(argv.begin() + 1, "--no-sandbox");
    }
    const std::filesystem::path log = dir_ / "chromium.log";
    // The browser keeps its caches and settings in the scratch folder, away from the user's.
    const int status = runProgram(argv, dir_ / "chromium.out", log, dir_);
    EXPECT_EQ(status, 0) << readFile(log);
    return Image(shot);
  }

  std::filesystem::path dir_;  ///< the scratch folder, removed after the test
};

TEST_F(BrowserPage, DrawsTheCellsInTheirColoursAndGlyphs) {
  const Image shown = screenshot(250, false);   // blinking cells in their visible half second
  const Image hidden = screenshot(750, false);  // and in their hidden one
  const Image still = screenshot(750, true);    // never hidden for a reader asking for no motion
  ASSERT_GT(shown.width(), 0);
  ASSERT_GT(hidden.width(), 0);
  ASSERT_GT(still.width(), 0);
  const Grid grid = findGrid(shown);
  // 80 columns of some 9 to 10 pixels for a 16 pixel monospace font, rows a little taller.
  ASSERT_GT(grid.cellWidth, 8.0);
  ASSERT_LT(grid.cellWidth, 11.0);
  ASSERT_GT(grid.pitch, grid.cellWidth);
  ASSERT_LE(grid.blockHeight, grid.pitch + 1);

  // Nothing from before the clear is drawn: all is black above row 0. The empty first line is
  // there too: row 0 stands more than a row below the top (the page's margin is less than one).
  EXPECT_GT(grid.top, grid.pitch);
  for (int y = 0; y < static_cast<int>(grid.top); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      ASSERT_EQ(shown.at(x, y), kBlack) << "at " << x << "," << y;
    }
  }

  const auto cell = [&](const Image& image, int column) { return cellAt(image, grid, column, 1); };
  EXPECT_EQ(cell(shown, 0).centre(), kYellow);
  EXPECT_EQ(cell(shown, 1).centre(), kBrightRed);
  EXPECT_EQ(cell(hidden, 1).centre(), kBlack);
  EXPECT_EQ(cell(shown, 2).count(kBlue), cell(shown, 2).size());
  EXPECT_EQ(cell(shown, 3).count(kBlack), cell(shown, 3).size());
  EXPECT_GT(cell(shown, 5).count(kBrightMagenta), 0);
  EXPECT_EQ(cell(shown, 6).centre(), kYellow);
  EXPECT_EQ(cell(hidden, 6).centre(), kBlue);
  // Each markup character is a drawn cell, so the block after them stands in column 15.
  for (int column = 7; column < 15; ++column) {
    EXPECT_LT(cell(shown, column).count(kBlack), cell(shown, column).size()) << column;
  }
  EXPECT_EQ(cell(shown, 15).centre(), kBrightCyan);
  // Blinking changes nothing else.
  EXPECT_EQ(cell(hidden, 0).centre(), kYellow);
  EXPECT_EQ(cell(hidden, 15).centre(), kBrightCyan);
  EXPECT_EQ(cell(still, 1).centre(), kBrightRed);
  EXPECT_EQ(cell(still, 6).centre(), kYellow);

  // The horizontal line is a glyph, not a missing-glyph box: a green band across the whole
  // cell, from edge to edge, with black above and below it.
  const Cell line = cell(shown, 4);
  int bandRow = -1;
  for (int y = line.y0; y < line.y1; ++y) {
    if (shown.at(line.x0, y) == kBrightGreen && shown.at(line.x1 - 1, y) == kBrightGreen) {
      bandRow = y;
    }
  }
  EXPECT_GE(bandRow, 0) << "no green band across the line's cell";
  const int quarter = (line.y1 - line.y0) / 4;
  for (int x = line.x0; x < line.x1; ++x) {
    EXPECT_EQ(shown.at(x, line.y0 + quarter / 2), kBlack) << x;
    EXPECT_EQ(shown.at(x, line.y1 - 1 - quarter / 2), kBlack) << x;
  }
}

/// The uses of three doors over four nights, and so the counts of their history: the busiest
/// night has 100 uses, the chart's full height.
constexpr double kUses[3][4] = {{10, 20, 0, 50}, {30, 0, 40, 25}, {0, 60, 10, 25}};
/// The colours of the three doors: those of the AVATAR bulletin's first three rows.
constexpr Rgb kDoorColours[3] = {kBrightBlue, kWhite, kBrightRed};

/// Where the chart's plot lies in a screenshot, found by its axes.
struct Plot {
  int left = 0;    ///< the first x right of the left axis
  int width = 0;   ///< pixels from there to the bottom axis's end
  int bottom = 0;  ///< the bottom axis's y
  int height = 0;  ///< pixels from the left axis's top to the bottom axis
};

/// Finds the plot: the bottom axis is the longest grey row (more than 600 pixels), the left one
/// the grey column that rises highest from the first pixels of that row (the scale's mark for 0
/// may stick out left of it). A zero plot when there is none.
Plot findPlot(const Image& image) {
  Plot plot;
  int rowStart = 0;
  int rowLength = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width();) {
      int run = 0;
      while (x + run < image.width() && image.at(x + run, y) == kGrey) {
        ++run;
      }
      if (run > 600 && run > rowLength) {
        rowStart = x;
        rowLength = run;
        plot.bottom = y;
      }
      x += run + 1;
    }
  }
  for (int x = rowStart; x < rowStart + 8 && rowLength > 0; ++x) {
    int top = plot.bottom;
    while (top > 0 && image.at(x, top - 1) == kGrey) {
      --top;
    }
    if (plot.bottom - top > plot.height) {
      plot.height = plot.bottom - top;
      plot.left = x + 1;
      plot.width = rowStart + rowLength - plot.left;
    }
  }
  return plot;
}

/// The page of a short bulletin with the chart of four nights of kUses under it.
class BrowserChart : public BrowserPage {};

TEST_F(BrowserChart, DrawsEachDoorsUsesWhereTheHistoryPutsThem) {
  std::string history(testing::kHistoryHeader);
  double counts[3] = {100, 100, 100};
  for (int night = -1; night < 4; ++night) {
    std::vector<testing::DoorRecord> records;
    for (int door = 0; door < 3; ++door) {
      counts[door] += night < 0 ? 0 : kUses[door][night];
      records.push_back({door + 1, "Door <" + std::to_string(door + 1) + ">",
                         "C" + std::to_string(door + 1), std::to_string(int(counts[door]))});
    }
    history += testing::block(testing::nightOf("2026-12-2" + std::to_string(2 + night)), records);
  }
  std::ofstream(dir_ / "history.csv", std::ios::binary) << history;
  // Four days: the night before the first counts no uses, so the view covers it too; --days 4
  // leaves it out.
  ASSERT_EQ(runProgram({MOLVEN_VIEW_BINARY, "--html", "--history", (dir_ / "history.csv").string(),
                        "--days", "4", (dir_ / "bulletin.avt").string()},
                       dir_ / "chart.html", dir_ / "view.err", dir_),
            0)
      << readFile(dir_ / "view.err");
  const Image shot = draw(dir_ / "chart.html", "chart", "860,700", false);
  ASSERT_GT(shot.width(), 0);
  const Plot plot = findPlot(shot);
  ASSERT_GT(plot.width, 600) << "no axis found";
  ASSERT_GT(plot.height, 100);
  // The plot stands under the screen, whose rows of blocks are above it.
  ASSERT_GT(plot.bottom - plot.height, 4 * 16);

  const double slot = plot.width / 4.0;
  const double perUse = plot.height / 100.0;
  for (int night = 0; night < 4; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    const int middle = static_cast<int>(plot.left + slot * (night + 0.5));
    double below = 0;
    for (int door = 0; door < 3; ++door) {
      const double uses = kUses[door][night];
      if (uses > 0) {
        const int y = static_cast<int>(plot.bottom - (below + uses / 2) * perUse);
        EXPECT_EQ(shot.at(middle, y), kDoorColours[door]) << "door " << door + 1;
      }
      below += uses;
    }
    // Nothing above the bar, nothing in the gap between two bars.
    const int aboveBar = static_cast<int>(plot.bottom - below * perUse) - 3;
    if (aboveBar > plot.bottom - plot.height) {
      EXPECT_EQ(shot.at(middle, aboveBar), kBlack);
    }
    const int gap = static_cast<int>(plot.left + slot * night) + 2;
    EXPECT_EQ(shot.at(gap, plot.bottom - 5), kBlack);
  }
}

/// The x range [first, last) of the run of `colour` at row `y` that starts at or after `from`;
/// {-1, -1} when there is none.
std::pair<int, int> runOf(const Image& image, Rgb colour, int y, int from) {
  int x = from;
  while (x < image.width() && !(image.at(x, y) == colour)) {
    ++x;
  }
  if (x == image.width()) {
    return {-1, -1};
  }
  int end = x;
  while (end < image.width() && image.at(end, y) == colour) {
    ++end;
  }
  return {x, end};
}

TEST_F(BrowserChart, ShowsWholeNamesOfTwentySevenBytesApartInTheLegend) {
  // Four doors, each name 26 of the widest letter and a full block last, which the legend draws
  // in its grey as a solid cell: where the block stands, the whole name was drawn.
  const std::string name = std::string(26, 'W') + "\xDB";
  std::string history(testing::kHistoryHeader);
  for (int night = 0; night < 2; ++night) {
    std::vector<testing::DoorRecord> records;
    for (int door = 1; door <= 4; ++door) {
      records.push_back({door, name, "C" + std::to_string(door), std::to_string(10 * night)});
    }
    history += testing::block(testing::nightOf("2026-12-2" + std::to_string(2 + night)), records);
  }
  std::ofstream(dir_ / "history.csv", std::ios::binary) << history;
  ASSERT_EQ(runProgram({MOLVEN_VIEW_BINARY, "--html", "--history", (dir_ / "history.csv").string(),
                        (dir_ / "bulletin.avt").string()},
                       dir_ / "legend.html", dir_ / "view.err", dir_),
            0)
      << readFile(dir_ / "view.err");
  const Image shot = draw(dir_ / "legend.html", "legend", "860,700", false);
  ASSERT_GT(shot.width(), 0);
  const Plot plot = findPlot(shot);
  ASSERT_GT(plot.width, 600) << "no axis found";
  // The legend's first row, three doors, 36 pixels under the plot; the chart ends 16 pixels right
  // of the plot.
  const int y = plot.bottom + 36 + 6;
  const int chartRight = plot.left + plot.width + 16;
  std::vector<std::pair<int, int>> squares;
  for (const Rgb colour : kDoorColours) {
    squares.push_back(runOf(shot, colour, y, 0));
    ASSERT_GE(squares.back().first, 0) << "no square of door " << squares.size();
  }
  for (std::size_t door = 0; door < squares.size(); ++door) {
    SCOPED_TRACE("door " + std::to_string(door + 1));
    const int next = door + 1 < squares.size() ? squares[door + 1].first : chartRight;
    // The block: the last run of at least four grey pixels before the next entry.
    std::pair<int, int> block{-1, -1};
    for (std::pair<int, int> run = runOf(shot, kGrey, y, squares[door].second);
         run.first >= 0 && run.first < next; run = runOf(shot, kGrey, y, run.second)) {
      if (run.second - run.first >= 4) {
        block = run;
      }
    }
    ASSERT_GE(block.first, 0) << "the name's last character is not drawn";
    // 26 letters stand between the square and the block, and the name ends well before the next.
    EXPECT_GT(block.first - squares[door].second, 26 * 5);
    EXPECT_LT(block.second + 8, next);
  }
}

}  // namespace
}  // namespace molven::view
