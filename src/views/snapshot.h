// Immutable snapshots of what a page shows: grids of cells with text, colours, icon, hint and editor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::views {

// An RGB colour; `none` means the widget's ordinary look.
struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool none = true;
  static constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, false}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

// Row colours by mode in colour mode: Active light green, Inactive light red, Standby light blue.
inline constexpr Colour kActiveColour = Colour::Rgb(200, 252, 202);
inline constexpr Colour kInactiveColour = Colour::Rgb(252, 200, 200);
inline constexpr Colour kStandbyColour = Colour::Rgb(200, 243, 252);
// The background of a row whose element is in `mode` (0 Active, 1 Inactive, 2 Standby); none otherwise.
Colour ModeColour(std::uint8_t mode);

// Status icons a cell may carry; ReadFailure marks a measurement whose last read was not Good.
enum class CellIcon : std::uint8_t { None, Warning, Message, ReadFailure };

// Which editor a cell opens when the operator selects it.
enum class EditorKind : std::uint8_t { None, ModeList, EssentialList, Number, Text, Check };

struct Cell {
  std::string text;
  Colour background;
  Colour foreground;
  CellIcon icon = CellIcon::None;
  std::string hint;
  EditorKind editor = EditorKind::None;
  std::vector<std::string> items;  // the entries of a list editor
  std::optional<double> number;    // the stored value a number editor opens with (the text may be cut)
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Column {
  std::string caption;
  int width = 80;  // pixels
  friend bool operator==(const Column&, const Column&) = default;
};

// A grid: its columns and its data rows (the header row is the captions).
struct Grid {
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  std::string caption{};     // a title above the grid ("Экономические функции"); empty for none
  int tab = -1;              // the page tab that holds it; -1 above the tabs
  Colour headerBackground{};  // the header row's fill; none for the ordinary look
  friend bool operator==(const Grid&, const Grid&) = default;
};

// The pages of the right column; the console decides which one is in front.
enum class Page : std::uint8_t {
  FirstSheet,
  ApplicationRT,
  ProcRT,
  VarSetRT,
  EstSheet,
  PVPropRT,
  RelProp,
  AppOverview,
  OPCview,
};

// How a header box shows its value.
enum class HeaderKind : std::uint8_t {
  Text,      // a read-only text box
  DropDown,  // a drop-down showing `value` among `items`
  Gauge,     // a progress gauge at `value` (an integer 0..100, clamped)
};

// Label and value of a header box of a page.
struct HeaderField {
  std::string caption;
  std::string value;
  HeaderKind kind = HeaderKind::Text;
  std::vector<std::string> items{};  // a drop-down's entries
  friend bool operator==(const HeaderField&, const HeaderField&) = default;
};

// A tab of a page and whether it is shown.
struct PageTab {
  std::string caption;
  bool visible = true;
  friend bool operator==(const PageTab&, const PageTab&) = default;
};

// One timing series of the diagnostics chart: its title, colour and points (x seconds since
// 1970 UTC, y milliseconds).
struct ChartPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};
struct ChartSeries {
  std::string title;
  Colour colour;
  std::vector<ChartPoint> points;
  friend bool operator==(const ChartSeries&, const ChartSeries&) = default;
};
// What the diagnostics chart receives with a page: with `reset` the chart is emptied and takes
// `series` whole; otherwise `series` holds only the points added since the previous page, to be
// appended to the chart's series of the same index.
struct ChartDelta {
  bool reset = false;
  std::vector<ChartSeries> series;
  friend bool operator==(const ChartDelta&, const ChartDelta&) = default;
};

// What one page shows at one moment. Built on the engine thread, read on the UI thread; never
// changed after it is built.
struct PageSnapshot {
  Page page = Page::FirstSheet;
  std::string title;                  // a line above the grids ("Загружено приложений: 2")
  std::vector<HeaderField> header;    // header boxes
  std::vector<Grid> grids;            // in page order
  std::string text;                   // a read-only text page (the start page)
  std::vector<PageTab> tabs;          // the page's tabs, in order (see TabsOf)
  ChartDelta chart;                   // the diagnostics chart of the processor page
  friend bool operator==(const PageSnapshot&, const PageSnapshot&) = default;
};

using PageSnapshotPtr = std::shared_ptr<const PageSnapshot>;

}  // namespace velmora::views
