// What became of an operator's command or dialog, with the text the operator is given.
#pragma once

#include <string>
#include <utility>

namespace velmora {

enum class Status {
  Done,       // carried out (and recorded where the audit table says so)
  Unchanged,  // nothing to store: an unknown entry, an empty number, the value already stored
  Refused,    // not allowed or not valid now; the text says why
};

struct Outcome {
  Status status = Status::Unchanged;
  std::string text;  // for the operator: why it was refused; empty when nothing needs saying

  bool ok() const { return status == Status::Done; }
  static Outcome Done() { return {Status::Done, {}}; }
  static Outcome Refused(std::string why) { return {Status::Refused, std::move(why)}; }
};

}  // namespace velmora
