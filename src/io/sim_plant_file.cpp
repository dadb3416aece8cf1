// The .plant file reader: sections of key=value lines, checked strictly with the line of every fault.
#include "io/sim_plant_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

struct Entry {
  std::string value;
  int line = 0;
};

struct Section {
  std::string name;
  int line = 0;
  std::map<std::string, Entry> keys;  // lower-case key
};

// Accepts a lead byte followed by its count of 10xxxxxx continuation bytes; leads C0, C1 and above
// F4 are refused, as is a sequence cut short at the end.
bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return false;
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Also strips carriage returns, so files with CRLF line ends split cleanly on '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

class Reader {
 public:
  explicit Reader(std::string label) : label_(std::move(label)) {}

  [[noreturn]] void Fail(int line, const std::string& what) const {
    if (line > 0) throw PlantFileError(label_ + " line " + std::to_string(line) + ": " + what);
    throw PlantFileError(label_ + ": " + what);
  }

  std::vector<Section> Split(std::string_view text) {
    std::vector<Section> sections;
    int line_no = 0;
    std::size_t pos = 0;
    // The <= lets the piece after a final newline be read as an empty line; the end == size checks
    // then stop the loop before it reads past the text.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(pos, end - pos);
      pos = end + 1;
      ++line_no;
      std::string_view line = Trim(raw);
      // Blank lines and lines starting with ';' or '#' are skipped; a '#' later in a line stays
      // part of the value.
      if (line.empty() || line.front() == ';' || line.front() == '#') {
        if (end == text.size()) break;
        continue;
      }
      // Split at the first '=', so a value may itself hold '='.
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail(line_no, "expected key=value, found '" + std::string(line) + "'");
      // Keys are lowered in ASCII only; values keep their case.
      const std::string key = LowerAscii(Trim(line.substr(0, eq)));
      const std::string value(Trim(line.substr(eq + 1)));
      // A "*" key opens a section; "*=end" stops reading, so nothing after it is checked.
      if (key == "*") {
        const std::string name = LowerAscii(value);
        if (name == "end") return sections;
        if (name != "plant" && name != "tag" && name != "response" && name != "event")
          Fail(line_no, "unknown section '" + value + "' (plant, tag, response, event or end)");
        sections.push_back(Section{name, line_no, {}});
      } else {
        if (key.empty()) Fail(line_no, "a line without a key");
        if (sections.empty()) Fail(line_no, "'" + key + "' before the first section (*=plant, *=tag, ...)");
        // Keys are compared in lower case, so "Gain" and "gain" in one section count as given
        // twice.
        auto [it, fresh] = sections.back().keys.emplace(key, Entry{value, line_no});
        if (!fresh) Fail(line_no, "'" + key + "' given twice in one section");
      }
      if (end == text.size()) break;
    }
    return sections;
  }

  // Refuses the first unknown key in the map's alphabetical order, not in file order.
  void CheckKeys(const Section& s, std::initializer_list<std::string_view> allowed) const {
    for (const auto& [key, entry] : s.keys)
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
        Fail(entry.line, "unknown key '" + key + "' in a " + s.name + " section");
  }

  const Entry& Required(const Section& s, const std::string& key) const {
    const auto it = s.keys.find(key);
    // An empty value counts as missing, so "name=" fails like no name, reported at the section's
    // line.
    if (it == s.keys.end() || it->second.value.empty())
      Fail(s.line, "the " + s.name + " section has no " + key + "=");
    return it->second;
  }

  const Entry* Optional(const Section& s, const std::string& key) const {
    const auto it = s.keys.find(key);
    return it == s.keys.end() ? nullptr : &it->second;
  }

  // min bounds from below only; -HUGE_VAL lets every finite number through, since ParseSimNumber
  // refuses infinities.
  double Number(const Entry& e, const std::string& key, double min) const {
    double v = 0;
    if (!ParseSimNumber(e.value, v)) Fail(e.line, key + ": '" + e.value + "' is not a number");
    if (v < min) Fail(e.line, key + ": " + e.value + " is below " + SimRealText(min));
    return v;
  }

  // Only the words and 1 or 0 pass here, so "-1" fails in the file though a client write takes it.
  bool Boolean(const Entry& e, const std::string& key) const {
    const std::string v = LowerAscii(e.value);
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    Fail(e.line, key + ": '" + e.value + "' is not true or false");
  }

  // Names resolve in any letter case against tags_, which Build fills in its first tag pass.
  int Tag(const Entry& e, const std::string& key) const {
    const auto it = tags_.find(LowerUtf8(e.value));
    if (it == tags_.end()) Fail(e.line, key + ": no tag named '" + e.value + "'");
    return it->second;
  }

  // A value for a tag of the given type, as the file writes it.
  void TagValue(SimType type, const Entry& e, const std::string& key, double& number, std::string& text) const {
    switch (type) {
      case SimType::Text:
        text = e.value;
        return;
      case SimType::Boolean:
        number = Boolean(e, key) ? 1 : 0;
        return;
      case SimType::Integer:
        try {
          // TextToInt decides what a whole number is; its ConversionError becomes a refusal with
          // the line.
          number = TextToInt(e.value);
        } catch (const ConversionError&) {
          Fail(e.line, key + ": '" + e.value + "' is not a whole number");
        }
        return;
      case SimType::Real:
        number = Number(e, key, -HUGE_VAL);
        return;
    }
  }

  SimPlantDef Build(const std::vector<Section>& sections) {
    SimPlantDef def;
    bool plant_seen = false;
    for (const Section& s : sections) {
      if (s.name != "plant") continue;
      // The plant section is read before any tag, since the delay and dead checks divide by step;
      // without one, step and seed stay 1.
      if (plant_seen) Fail(s.line, "a second plant section");
      plant_seen = true;
      CheckKeys(s, {"step", "seed"});
      if (const Entry* e = Optional(s, "step")) {
        def.step = Number(*e, "step", 0);
        // Number allows 0, so the 0.001 floor is checked apart: 0.0005 fails here.
        if (def.step < 0.001) Fail(e->line, "step: " + e->value + " is below 0,001 seconds");
      }
      if (const Entry* e = Optional(s, "seed")) {
        const double seed = Number(*e, "seed", 0);
        // The seed must be whole and fit 32 bits: "12,0" passes as 12, "12,5" and "5e9" fail.
        if (seed != std::floor(seed) || seed > 4294967295.0)
          Fail(e->line, "seed: '" + e->value + "' is not a whole number from 0 to 4294967295");
        def.seed = static_cast<uint32_t>(seed);
      }
    }

    // Tag names first, so that responses, echoes and events may name tags defined after them.
    std::vector<const Section*> tag_sections;
    for (const Section& s : sections) {
      if (s.name != "tag") continue;
      CheckKeys(s, {"name", "type", "value", "noise", "echo", "delay"});
      const Entry& name = Required(s, "name");
      const int index = static_cast<int>(tag_sections.size());
      // Duplicates are found in any letter case, so "Flow" and "FLOW" clash.
      if (!tags_.emplace(LowerUtf8(name.value), index).second)
        Fail(name.line, "a second tag named '" + name.value + "'");
      tag_sections.push_back(&s);
    }
    // Second pass: tag numbers follow the order of tag sections, matching the indexes given in the
    // first pass.
    for (const Section* s : tag_sections) {
      SimTagDef tag;
      tag.name = Required(*s, "name").value;
      if (const Entry* e = Optional(*s, "type")) {
        const std::string t = LowerAscii(e->value);
        if (t == "real") tag.type = SimType::Real;
        else if (t == "integer") tag.type = SimType::Integer;
        else if (t == "boolean") tag.type = SimType::Boolean;
        else if (t == "text") tag.type = SimType::Text;
        else Fail(e->line, "type: '" + e->value + "' is not real, integer, boolean or text");
      }
      // Read with the type set just above; without value a numeric tag starts at 0 and a text tag
      // empty.
      if (const Entry* e = Optional(*s, "value")) TagValue(tag.type, *e, "value", tag.value, tag.text);
      if (const Entry* e = Optional(*s, "noise")) {
        tag.noise = Number(*e, "noise", 0);
        // noise=0 is allowed on any type; only a positive noise needs a real tag.
        if (tag.noise > 0 && tag.type != SimType::Real) Fail(e->line, "noise: only a real tag takes noise");
      }
      if (const Entry* e = Optional(*s, "echo")) {
        tag.echo = Tag(*e, "echo");
        if (tag.type == SimType::Text) Fail(e->line, "echo: a text tag cannot be an echo");
      }
      if (const Entry* e = Optional(*s, "delay")) {
        if (tag.echo < 0) Fail(e->line, "delay: only an echo tag takes a delay");
        tag.delay = Number(*e, "delay", 0);
        // With step 0.1, a delay of 10001 s is 100010 steps and fails; this bounds the echo ring's
        // size.
        if (tag.delay / def.step > 100000) Fail(e->line, "delay: more than 100000 steps");
      }
      def.tags.push_back(std::move(tag));
    }
    // Echo targets are checked once every tag exists, since an echo may name a later tag;
    // self-echo, echo of an echo and echo of text fail at the echo line.
    for (std::size_t i = 0; i < def.tags.size(); ++i) {
      const SimTagDef& t = def.tags[i];
      if (t.echo < 0) continue;
      // Never null: echo is set only from this key.
      const Entry& e = *Optional(*tag_sections[i], "echo");
      if (t.echo == static_cast<int>(i)) Fail(e.line, "echo: a tag cannot echo itself");
      if (def.tags[t.echo].echo >= 0) Fail(e.line, "echo: '" + e.value + "' is an echo tag itself");
      if (def.tags[t.echo].type == SimType::Text) Fail(e.line, "echo: '" + e.value + "' is a text tag");
    }

    for (const Section& s : sections) {
      if (s.name != "response") continue;
      CheckKeys(s, {"from", "to", "gain", "tau", "dead", "integrating"});
      SimResponseDef r;
      const Entry& from = Required(s, "from");
      const Entry& to = Required(s, "to");
      r.from = Tag(from, "from");
      r.to = Tag(to, "to");
      if (def.tags[r.from].type == SimType::Text) Fail(from.line, "from: '" + from.value + "' is a text tag");
      if (def.tags[r.to].type == SimType::Text) Fail(to.line, "to: '" + to.value + "' is a text tag");
      if (def.tags[r.to].echo >= 0) Fail(to.line, "to: '" + to.value + "' is an echo tag");
      // gain may be negative or zero; tau and dead must be 0 or above.
      if (const Entry* e = Optional(s, "gain")) r.gain = Number(*e, "gain", -HUGE_VAL);
      if (const Entry* e = Optional(s, "tau")) r.tau = Number(*e, "tau", 0);
      if (const Entry* e = Optional(s, "dead")) {
        r.dead = Number(*e, "dead", 0);
        if (r.dead / def.step > 100000) Fail(e->line, "dead: more than 100000 steps");
      }
      if (const Entry* e = Optional(s, "integrating")) r.integrating = Boolean(*e, "integrating");
      def.responses.push_back(r);
    }

    for (const Section& s : sections) {
      if (s.name != "event") continue;
      CheckKeys(s, {"at", "action", "tag", "value", "for", "from", "stamp"});
      SimEventDef ev;
      // at is required and may not be negative; events need not be in time order in the file.
      ev.at = Number(Required(s, "at"), "at", 0);
      const Entry& action = Required(s, "action");
      const std::string a = LowerAscii(action.value);
      // Action words match in any letter case, so "ReadFail" works.
      if (a == "set") ev.action = SimAction::Set;
      else if (a == "add") ev.action = SimAction::Add;
      else if (a == "quality") ev.action = SimAction::Quality;
      else if (a == "readfail") ev.action = SimAction::ReadFail;
      else if (a == "writefail") ev.action = SimAction::WriteFail;
      else if (a == "unreachable") ev.action = SimAction::Unreachable;
      else if (a == "sample") ev.action = SimAction::Sample;
      else
        Fail(action.line, "action: '" + action.value +
                              "' is not set, add, quality, readfail, writefail, unreachable or sample");
      // Quality, readfail, writefail and unreachable are the faults, the only actions that take
      // for=.
      const bool fault = ev.action != SimAction::Set && ev.action != SimAction::Add && ev.action != SimAction::Sample;
      if (ev.action != SimAction::Sample)
        for (const char* key : {"from", "stamp"})
          if (const Entry* e = Optional(s, key)) Fail(e->line, std::string(key) + ": only the sample action takes it");
      if (ev.action == SimAction::Unreachable) {
        if (const Entry* e = Optional(s, "tag")) Fail(e->line, "tag: the unreachable action takes no tag");
      } else {
        // Every action but unreachable needs an existing tag.
        ev.tag = Tag(Required(s, "tag"), "tag");
      }
      if (const Entry* e = Optional(s, "for")) {
        if (!fault) Fail(e->line, "for: only a fault (quality, readfail, writefail, unreachable) lasts");
        const double d = Number(*e, "for", 0);
        // for=0 means forever, the same as leaving for out.
        ev.duration = d > 0 ? d : kSimForever;
      }
      // Null only for unreachable, whose case below never reads it.
      const SimTagDef* tag = ev.tag >= 0 ? &def.tags[ev.tag] : nullptr;
      switch (ev.action) {
        case SimAction::Set:
          if (tag->echo >= 0) Fail(action.line, "set: '" + tag->name + "' is an echo tag");
          TagValue(tag->type, Required(s, "value"), "value", ev.value, ev.text);
          break;
        case SimAction::Add:
          if (tag->echo >= 0) Fail(action.line, "add: '" + tag->name + "' is an echo tag");
          if (tag->type == SimType::Text) Fail(action.line, "add: '" + tag->name + "' is a text tag");
          ev.value = Number(Required(s, "value"), "value", -HUGE_VAL);
          break;
        case SimAction::Quality: {
          const Entry& e = Required(s, "value");
          const std::string q = LowerAscii(e.value);
          if (q == "good") ev.quality = kQualityGood;
          else if (q == "uncertain") ev.quality = kQualityUncertain;
          else if (q == "bad") ev.quality = kQualityBad;
          else {
            const double n = Number(e, "value", 0);
            // A numeric quality must be whole and 0 to 255: "192" is kept, "192,5" and "300" fail.
            if (n != std::floor(n) || n > 255)
              Fail(e.line, "value: '" + e.value + "' is not good, uncertain, bad or a quality word 0 to 255");
            ev.quality = static_cast<uint16_t>(n);
          }
          break;
        }
        case SimAction::Sample: {
          // The sample writes into tag, so tag must be numeric and not an echo; from may be an
          // echo tag.
          if (tag->echo >= 0) Fail(action.line, "sample: '" + tag->name + "' is an echo tag");
          if (tag->type == SimType::Text) Fail(action.line, "sample: '" + tag->name + "' is a text tag");
          const Entry& from = Required(s, "from");
          ev.from = Tag(from, "from");
          if (def.tags[ev.from].type == SimType::Text) Fail(from.line, "from: '" + from.value + "' is a text tag");
          if (const Entry* e = Optional(s, "stamp")) {
            ev.stamp = Tag(*e, "stamp");
            if (def.tags[ev.stamp].type != SimType::Text) Fail(e->line, "stamp: '" + e->value + "' is not a text tag");
          }
          if (const Entry* e = Optional(s, "value")) Fail(e->line, "value: the sample action takes no value");
          break;
        }
        default:
          // Readfail, writefail and unreachable refuse a value; the lowered action word names them
          // in the message.
          if (const Entry* e = Optional(s, "value")) Fail(e->line, "value: the " + a + " action takes no value");
          break;
      }
      def.events.push_back(std::move(ev));
    }
    // The stable sort keeps file order among events at the same moment, so ApplyDueEvents fires
    // them in that order.
    std::stable_sort(def.events.begin(), def.events.end(),
                     [](const SimEventDef& x, const SimEventDef& y) { return x.at < y.at; });
    return def;
  }

 private:
  std::string label_;
  std::map<std::string, int> tags_;  // lower-case name -> number
};

}  // namespace

SimPlantDef ParsePlantText(std::string_view text, std::string_view label) {
  // A UTF-8 byte-order mark is dropped before the check.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Text that is not valid UTF-8 is passed through Cp1251ToUtf8 before parsing.
  std::string utf8 = ValidUtf8(text) ? std::string(text) : Cp1251ToUtf8(text);
  Reader reader{std::string(label)};
  // Split checks the line forms first; Build then checks meaning across sections.
  return reader.Build(reader.Split(utf8));
}

SimPlantDef LoadPlantFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Open and read failures throw PlantFileError naming the path, as parse faults do.
  if (!in) throw PlantFileError(path.string() + ": cannot be opened");
  std::ostringstream buf;
  // Binary mode and a whole-buffer read keep the bytes as they are, so CR, a byte-order mark and
  // non-UTF-8 bytes reach ParsePlantText untouched.
  buf << in.rdbuf();
  if (in.bad()) throw PlantFileError(path.string() + ": cannot be read");
  return ParsePlantText(buf.str(), path.string());
}

}  // namespace velmora
