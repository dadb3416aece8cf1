// The optimiser's run log: the sink it writes to, with a text and a stream implementation.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace velmora {

// Where the optimiser writes its run log, one line at a time. A run with ControlMode 1 first
// calls Clear (the console's diagnostics panel shows only the last run).
class OptLog {
 public:
  virtual ~OptLog() = default;
  virtual void Clear() = 0;
  virtual void Line(std::string_view line) = 0;
  // False when nothing written is kept: the optimiser then skips its long lines (the dump of the
  // problem and the trial lines), which cost more than a run of a large processor.
  virtual bool Kept() const { return true; }
};

// Discards everything.
class NullOptLog final : public OptLog {
 public:
  void Clear() override {}
  void Line(std::string_view) override {}
  bool Kept() const override { return false; }
};

// Keeps the text of the last run, each line ended by "\n" (the console's panel).
class StringOptLog final : public OptLog {
 public:
  void Clear() override { text_.clear(); }
  void Line(std::string_view line) override {
    text_ += line;
    text_ += '\n';
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Writes every line to two logs (a file and the console's panel).
class TeeOptLog final : public OptLog {
 public:
  TeeOptLog(OptLog& a, OptLog& b) : a_(a), b_(b) {}
  void Clear() override {
    a_.Clear();
    b_.Clear();
  }
  void Line(std::string_view line) override {
    a_.Line(line);
    b_.Line(line);
  }
  bool Kept() const override { return a_.Kept() || b_.Kept(); }

 private:
  OptLog& a_;
  OptLog& b_;
};

// Appends every run to a stream, one after another; Clear writes nothing (a log file).
class StreamOptLog final : public OptLog {
 public:
  explicit StreamOptLog(std::ostream& out) : out_(out) {}
  void Clear() override {}
  void Line(std::string_view line) override;

 private:
  std::ostream& out_;
};

}  // namespace velmora
