// The plant simulator's state and its advance in time.
#include "io/sim_plant.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "model/date_text.h"
#include "model/number_text.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

double Round(double v) { return std::round(v); }

// NaN, the only value unequal to itself, gives 0; values beyond the int32 range clamp to its ends,
// others round half away from zero, so 2.5 gives 3.
long long ClampInt32(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483648LL;
  return static_cast<long long>(Round(v));
}

bool ParseBoolText(std::string_view text, double& value) {
  const std::string t = LowerAscii(text);
  if (t == "true" || t == "1" || t == "-1") {
    value = 1;
    return true;
  }
  if (t == "false" || t == "0") {
    value = 0;
    return true;
  }
  return false;
}

// Rounds to the nearest whole step: a 2.5 s dead time at a 1 s step fills 3 slots.
std::size_t Slots(double seconds, double step) {
  return static_cast<std::size_t>(std::llround(seconds / step));
}

}  // namespace

bool ParseSimNumber(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  std::string s(text);
  std::size_t i = 0;
  // After the optional sign must come a digit or a mark, so "-.5" and ",5" pass and "nan" fails.
  if (s[i] == '+' || s[i] == '-') ++i;
  // from_chars would also take "inf" and "nan": only digits and a mark may start the number.
  if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == ',')) return false;
  // Commas become points so "3,14" parses as 3.14; "1,000.5" becomes "1.000.5", where from_chars
  // stops short of the end and the text fails.
  for (char& c : s)
    if (c == ',') c = '.';
  // from_chars takes a leading "-" but not "+", so a plus sign is stepped over here.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  double v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

SimPlant::SimPlant(SimPlantDef def, TimePoint start)
    : def_(std::move(def)), start_(start), random_(def_.seed) {
  if (!(def_.step > 0)) throw std::invalid_argument("plant step must be above 0");
  const int n = static_cast<int>(def_.tags.size());
  tags_.resize(n);
  into_.resize(n);
  for (int i = 0; i < n; ++i) {
    const SimTagDef& d = def_.tags[i];
    tags_[i].base = d.value;
    tags_[i].text = d.text;
    // An echo must name an existing tag that is not itself an echo, so TrueValue follows at most
    // one echo level.
    if (d.echo < -1 || d.echo >= n) throw std::invalid_argument("echo of a tag that does not exist");
    if (d.echo >= 0 && def_.tags[d.echo].echo >= 0) throw std::invalid_argument("echo of an echo tag");
    by_name_.emplace(LowerUtf8(d.name), i);
  }
  for (int r = 0; r < static_cast<int>(def_.responses.size()); ++r) {
    const SimResponseDef& d = def_.responses[r];
    if (d.from < 0 || d.from >= n || d.to < 0 || d.to >= n)
      throw std::invalid_argument("response between tags that do not exist");
    Response resp;
    // One slot per step of dead time; a dead time rounding to 0 slots leaves the ring empty and
    // Step passes the input straight on.
    resp.dead_ring.assign(Slots(d.dead, def_.step), 0.0);
    responses_.push_back(std::move(resp));
    into_[d.to].push_back(r);
  }
  for (const SimEventDef& e : def_.events) {
    if (e.action != SimAction::Unreachable && (e.tag < 0 || e.tag >= n))
      throw std::invalid_argument("event on a tag that does not exist");
    if (e.action == SimAction::Sample && (e.from < 0 || e.from >= n || e.stamp < -1 || e.stamp >= n))
      throw std::invalid_argument("sample of a tag that does not exist");
  }
  for (int i = 0; i < n; ++i) {
    const SimTagDef& d = def_.tags[i];
    // Rings are built after every check and after all bases are set, filled with the echoed tag's
    // starting value; a delay rounding to 0 steps gives one slot, which TrueValue bypasses by
    // reading the source live.
    if (d.echo >= 0) tags_[i].echo_ring.assign(Slots(d.delay, def_.step) + 1, TrueValue(d.echo));
  }
  // Events due at time 0 apply before the first read, and the first noise sample is drawn.
  ApplyDueEvents();
  DrawNoise();
}

int SimPlant::FindTag(std::string_view name) const {
  const auto it = by_name_.find(LowerUtf8(name));
  return it == by_name_.end() ? -1 : it->second;
}

uint16_t SimPlant::CanonicalType(int n) const {
  switch (def_.tags[n].type) {
    case SimType::Real:
      return kVT_R8;
    case SimType::Integer:
      return kVT_I4;
    case SimType::Boolean:
      return kVT_BOOL;
    case SimType::Text:
      return kVT_BSTR;
  }
  return kVT_EMPTY;
}

double SimPlant::TrueValue(int n) const {
  const SimTagDef& d = def_.tags[n];
  const Tag& t = tags_[n];
  double v = t.base;
  if (d.echo >= 0) {
    const std::size_t slots = t.echo_ring.size();
    // Reads the slot written delay steps ago: with 3 slots at step 10, slot 11 % 3 = 2 was last
    // written at step 8 by SampleEchoes.
    v = slots == 1 ? TrueValue(d.echo) : t.echo_ring[static_cast<std::size_t>(steps_ + 1) % slots];
  }
  for (int r : into_[n]) v += responses_[r].out;
  return v;
}

double SimPlant::Value(int n) const {
  const double v = TrueValue(n);
  switch (def_.tags[n].type) {
    case SimType::Real:
      return v + tags_[n].noise_sample;
    case SimType::Integer:
      // Integer tags read clamped and rounded without noise; booleans read 1 for any nonzero
      // value.
      return static_cast<double>(ClampInt32(v));
    case SimType::Boolean:
      return v != 0 ? 1 : 0;
    case SimType::Text:
      return 0;
  }
  return v;
}

OpcResult SimPlant::Read(int n, std::string& text, uint16_t& quality) const {
  const Tag& t = tags_[n];
  if (Time() < t.read_fail_until) return kE_FAIL;
  switch (def_.tags[n].type) {
    case SimType::Real:
      text = SimRealText(Value(n));
      break;
    case SimType::Integer:
      text = std::to_string(ClampInt32(TrueValue(n)));
      break;
    case SimType::Boolean:
      text.assign(1, Value(n) != 0 ? '1' : '0');  // not = "1": GCC 12 warns falsely (-Wrestrict) at -O2
      break;
    case SimType::Text:
      text = t.text;
      break;
  }
  quality = Time() < t.quality_until ? t.quality : kQualityGood;
  return kS_OK;
}

OpcResult SimPlant::Write(int n, std::string_view text) {
  Tag& t = tags_[n];
  const SimTagDef& d = def_.tags[n];
  if (Time() < t.write_fail_until) return kE_FAIL;
  if (d.echo >= 0) return kOPC_E_BADRIGHTS;
  double v = 0;
  switch (d.type) {
    case SimType::Text:
      t.text = std::string(text);
      return kS_OK;
    case SimType::Boolean:
      // Accepts the true/false words or any number, nonzero meaning 1, so "2,5" writes 1.
      if (!ParseBoolText(text, v)) {
        if (!ParseSimNumber(text, v)) return kOPC_E_BADTYPE;
        v = v != 0 ? 1 : 0;
      }
      break;
    case SimType::Integer:
      // Numbers beyond the int32 range are refused rather than clamped, then rounded: "7,5" stores
      // 8.
      if (!ParseSimNumber(text, v) || std::fabs(v) > 2147483647.0) return kOPC_E_BADTYPE;
      v = Round(v);
      break;
    case SimType::Real:
      if (!ParseSimNumber(text, v)) return kOPC_E_BADTYPE;
      break;
  }
  t.base = v;
  return kS_OK;
}

void SimPlant::AdvanceTo(TimePoint now) {
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Whole steps elapsed, with a small tolerance for floating error: 2.9999999999 s at a 1 s step
  // counts 3 steps.
  const long long target = static_cast<long long>(std::floor(elapsed / def_.step + 1e-9));
  // A clock going back or standing still changes nothing; the plant never steps backwards.
  if (target <= steps_) return;
  long long pending_steps = target - steps_;
  if (pending_steps > kMaxCatchUpSteps) {
    // Too long a gap: the plant stands still for the excess and resumes at the same state.
    const long long skipped = pending_steps - kMaxCatchUpSteps;
    // Moving start_ forward by the skipped time keeps later advances counting from where this one
    // stops; sample stamps shift by the same amount.
    start_ += std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::duration<double>(static_cast<double>(skipped) * def_.step));
    pending_steps = kMaxCatchUpSteps;
  }
  while (pending_steps-- > 0) Step();
}

void SimPlant::Step() {
  const double h = def_.step;
  // Every response takes its input as it stood at the start of the step.
  std::vector<double> inputs(responses_.size());
  for (std::size_t r = 0; r < responses_.size(); ++r) {
    const SimResponseDef& d = def_.responses[r];
    // The input is the source's deviation from its initial value in the file, so writes, events
    // and responses on the source all drive it.
    inputs[r] = TrueValue(d.from) - def_.tags[d.from].value;
  }
  for (std::size_t r = 0; r < responses_.size(); ++r) {
    const SimResponseDef& d = def_.responses[r];
    Response& resp = responses_[r];
    double u = inputs[r];
    if (!resp.dead_ring.empty()) {
      // The swap stores this step's input and takes out the one from dead_ring.size() steps ago:
      // with 3 slots, an input entered at step 1 drives the output at step 4.
      std::swap(u, resp.dead_ring[resp.head]);
      resp.head = (resp.head + 1) % resp.dead_ring.size();
    }
    // The exact discrete factor of a first-order lag: tau 10 and h 1 give a of about 0.095; tau 0
    // makes the response follow at once.
    const double a = d.tau > 0 ? 1 - std::exp(-h / d.tau) : 1;
    if (d.integrating) {
      resp.lag += a * (u - resp.lag);
      // The lagged input accumulates at gain per second: lag 2, gain 0.5 and h 1 add 1 to the
      // output each step.
      resp.out += d.gain * resp.lag * h;
    } else {
      resp.out += a * (d.gain * u - resp.out);
    }
  }
  ++steps_;
  // The count moves first so events and echo samples see the new time, and echoes sample after
  // events have acted.
  ApplyDueEvents();
  DrawNoise();
  SampleEchoes();
}

void SimPlant::ApplyDueEvents() {
  const double now = Time();
  // Events are sorted by time; all due by now fire in their order, each once, since next_event_
  // only grows.
  while (next_event_ < def_.events.size() && def_.events[next_event_].at <= now + 1e-9) {
    const SimEventDef& e = def_.events[next_event_++];
    const double until = e.at + e.duration;
    switch (e.action) {
      case SimAction::Set:
        if (def_.tags[e.tag].type == SimType::Text) tags_[e.tag].text = e.text;
        else tags_[e.tag].base = e.value;
        break;
      case SimAction::Add:
        tags_[e.tag].base += e.value;
        break;
      case SimAction::Quality:
        tags_[e.tag].quality = e.quality;
        tags_[e.tag].quality_until = until;
        break;
      case SimAction::ReadFail:
        tags_[e.tag].read_fail_until = until;
        break;
      case SimAction::WriteFail:
        tags_[e.tag].write_fail_until = until;
        break;
      case SimAction::Unreachable:
        // A later outage's end replaces an earlier one's, and each outage bumps the incarnation,
        // breaking every connection made before it.
        unreachable_until_ = until;
        ++incarnation_;
        break;
      case SimAction::Sample:
        // A laboratory sample: the true value now, and the moment in the station's date and time form.
        tags_[e.tag].base = TrueValue(e.from);
        if (e.stamp >= 0)
          tags_[e.stamp].text = FormatDateTime(
              start_ + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(now)));
        break;
    }
  }
}

double SimPlant::Gaussian() {
  // Box-Muller on the generator's raw output, so the sequence is the same with every library.
  const double u1 = (static_cast<double>(random_()) + 0.5) / 4294967296.0;
  const double u2 = (static_cast<double>(random_()) + 0.5) / 4294967296.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

void SimPlant::DrawNoise() {
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (def_.tags[i].noise > 0) tags_[i].noise_sample = def_.tags[i].noise * Gaussian();
}

void SimPlant::SampleEchoes() {
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    Tag& t = tags_[i];
    // Overwrites slot steps_ % size, the oldest sample, which TrueValue read during the step just
    // finished; one-slot rings are never written.
    if (t.echo_ring.size() > 1)
      t.echo_ring[static_cast<std::size_t>(steps_) % t.echo_ring.size()] = TrueValue(def_.tags[i].echo);
  }
}

}  // namespace velmora
