// Trend pages of a processor: trends, pages and the page set.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/history_records.h"

namespace velmora {

struct TProcessor;
struct TVar;

inline constexpr int kMaxTrendsPerPage = 10;
inline constexpr int kTrendPages = 30;

// One sample: date-time (days since 30.12.1899) and value.
struct TrendPoint {
  double time = 0;
  double value = 0;
};

// The samples of one curve and what the chart needs to draw it.
struct SampleSeries {
  std::vector<TrendPoint> points;
  std::string title;
  uint32_t color = 0;
  int penWidth = 1;
  bool stairs = true;
  bool visible = true;
};

// One curve: an attribute of a variable of the owning processor.
struct TTrend {
  TVar* variable = nullptr;
  TProcessor* p = nullptr;
  std::string unitOfMeas;
  std::string comments;
  std::unique_ptr<SampleSeries> series;
  bool absoluteSize = false;
  std::string nameOfTrend;
  uint32_t color = 0;  // 0x00BBGGRR
  std::string attr;
  double k = 1;
  double delta = 0;
  double a0 = 0;
};

// One page of up to 10 trends.
struct TPage {
  std::array<std::unique_ptr<TTrend>, kMaxTrendsPerPage + 1> variables;  // 1..numOfVar
  int16_t numOfVar = 0;
  bool used = false;
  bool allInOneCheck = false;
  TProcessor* p = nullptr;
  int16_t pickSeries = 0;
  bool loadCheck = false;
};

// The 30 trend pages of a processor.
struct TTrends {
  int16_t curPage = 1;
  std::array<TPage, kTrendPages + 1> pages;  // 1..30
  TProcessor* p = nullptr;
  // How far back the series reach in memory; older points are read from the archive when a range
  // before the window is shown.
  std::chrono::seconds liveWindow = kDefaultLiveWindow;

  TPage& page() { return pages[curPage]; }
};

}  // namespace velmora
