// Replays the fuzz targets' seeds without libFuzzer: each target is compiled under
// its own name (FUZZ_TARGET_NAME_fuzz_entry) into this one program, which runs the named target
// over every file of the folders given. A failed check inside a target aborts, failing the test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"  // generated: kTargets, one {name, entry} per fuzz/*_fuzz.cpp

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET [FOLDER|FILE]...\n");
    return 2;
  }
  const std::string name = argv[1];
  const auto target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                   [&](const FuzzTarget& t) { return name == t.name; });
  if (target == std::end(kTargets)) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", name.c_str());
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& entry : std::filesystem::directory_iterator(p))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(p)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "fuzz_replay: %s: no such seed folder or file\n", argv[i]);
      return 2;
    }
  }
  // A target given folders must have seeds in them: an empty folder would replay nothing.
  if (argc > 2 && inputs.empty()) {
    std::fprintf(stderr, "fuzz_replay: no seeds for %s\n", name.c_str());
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  // An empty input first: every target must take it (a valid pointer, as libFuzzer gives).
  static const uint8_t kNothing = 0;
  target->entry(&kNothing, 0);
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%s: %s (%zu bytes)\n", name.c_str(), input.filename().c_str(), bytes.size());
    std::fflush(stdout);
    target->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%s: %zu inputs replayed\n", name.c_str(), inputs.size());
  return 0;
}
