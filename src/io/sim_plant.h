// The built-in plant simulator: tags, responses between them, echo tags and a schedule of steps and faults.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/opc_access.h"
#include "model/ports.h"

namespace velmora {

enum class SimType : uint8_t { Real, Integer, Boolean, Text };

inline constexpr double kSimForever = std::numeric_limits<double>::infinity();

struct SimTagDef {
  std::string name;
  SimType type = SimType::Real;
  double value = 0;    // initial value of numeric types (booleans 0 or 1)
  std::string text;    // initial value of a text tag
  double noise = 0;    // standard deviation of the measurement noise (real tags)
  int echo = -1;       // tag whose value this one returns after `delay` seconds; -1 for none
  double delay = 0;
};

// Output deviation added to tag `to`, driven by the deviation of tag `from` from its initial value.
struct SimResponseDef {
  int from = -1;
  int to = -1;
  double gain = 1;     // steady-state gain; for an integrating response, output units per second per input unit
  double tau = 0;      // first-order time constant, seconds (0: none)
  double dead = 0;     // dead time, seconds
  bool integrating = false;
};

enum class SimAction : uint8_t { Set, Add, Quality, ReadFail, WriteFail, Unreachable, Sample };

struct SimEventDef {
  double at = 0;       // seconds after the plant started
  SimAction action = SimAction::Set;
  int tag = -1;        // every action but Unreachable
  int from = -1;       // Sample: the tag whose value (without noise) the sample takes
  int stamp = -1;      // Sample: a text tag that gets the moment of the sample; -1 for none
  double value = 0;    // Set and Add of numeric tags
  std::string text;    // Set of a text tag
  uint16_t quality = kQualityGood;  // Quality
  double duration = kSimForever;    // faults: how long they last
};

// A whole plant as its file defines it, with every name resolved to a tag number.
struct SimPlantDef {
  double step = 1;     // seconds per simulation step
  uint32_t seed = 1;   // noise seed
  std::vector<SimTagDef> tags;
  std::vector<SimResponseDef> responses;
  std::vector<SimEventDef> events;  // in the order they fire
};

// A running plant. Its time is counted in whole steps from the moment it was created and advances
// only when asked (AdvanceTo with the station's clock), so a manual clock makes it deterministic.
class SimPlant {
 public:
  // Steps beyond this many in one advance are skipped (the plant stands still for that time).
  static constexpr long long kMaxCatchUpSteps = 1'000'000;

  SimPlant(SimPlantDef def, TimePoint start);

  void AdvanceTo(TimePoint now);
  double Time() const { return static_cast<double>(steps_) * def_.step; }

  // The server is down during an Unreachable fault. Every outage gives the plant a new incarnation:
  // connections made before it stay broken until the client connects again.
  bool Reachable() const { return Time() >= unreachable_until_; }
  uint64_t Incarnation() const { return incarnation_; }

  int FindTag(std::string_view name) const;  // any letter case; -1 when the plant has no such tag
  int TagN() const { return static_cast<int>(tags_.size()); }
  const SimTagDef& tag(int n) const { return def_.tags[n]; }
  uint16_t CanonicalType(int n) const;

  // The value as a server's cache gives it: text and quality, or a failure code during a read fault.
  OpcResult Read(int n, std::string& text, uint16_t& quality) const;
  // A client write: the text is converted to the tag's type ("," or "." decimal mark).
  OpcResult Write(int n, std::string_view text);

  // Numeric value a read would give now (noise included), for checks and tests.
  double Value(int n) const;
  const std::string& Text(int n) const { return tags_[n].text; }

 private:
  struct Tag {
    double base = 0;          // initial value, then what was written or set
    std::string text;         // text tags
    double noise_sample = 0;
    uint16_t quality = kQualityGood;
    double quality_until = 0;
    double read_fail_until = 0;
    double write_fail_until = 0;
    std::vector<double> echo_ring;  // samples of the echoed tag, delay steps + 1
  };
  struct Response {
    std::vector<double> dead_ring;  // input deviations waiting out the dead time
    std::size_t head = 0;
    double lag = 0;  // filtered input of an integrating response
    double out = 0;
  };

  double TrueValue(int n) const;
  void Step();
  void ApplyDueEvents();
  void DrawNoise();
  void SampleEchoes();
  double Gaussian();

  SimPlantDef def_;
  TimePoint start_;
  long long steps_ = 0;
  std::vector<Tag> tags_;
  std::vector<Response> responses_;
  std::vector<std::vector<int>> into_;  // responses feeding each tag
  std::unordered_map<std::string, int> by_name_;
  std::size_t next_event_ = 0;
  double unreachable_until_ = 0;
  uint64_t incarnation_ = 0;
  std::mt19937 random_;
};

// Reads a number written with "," or "." as decimal mark and an optional exponent; nothing else.
bool ParseSimNumber(std::string_view text, double& value);

}  // namespace velmora
