// Fuzzes the tolerant number readers: they never fail, never give inf or NaN, and written forms read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/errors.h"
#include "model/number_text.h"
#include "model/variable_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = TextToReal(text);
  // Whatever the bytes, TextToReal must give a finite number.
  if (!std::isfinite(value)) std::abort();
  const std::string written = RealToText(value);
  // The written form is a fixed point: read back and written again, it must come out the same.
  if (RealToText(TextToReal(written)) != written) std::abort();
  for (double item : TextToRealList(text))
    if (!std::isfinite(item)) std::abort();
  TextToIntList(text);
  // ConversionError is the only exception TextToInt may throw here.
  try {
    TextToInt(text);
  } catch (const ConversionError&) {
  }
  TVar v;
  for (const char* key : {"name", "role", "varstatus", "priority", "kalman"}) {
    try {
      // A ConversionError from either setter ends that pair, but GetAttrText still runs for the
      // key.
      SetAttrText(v, key, text);
      SetAttrNum(v, key, text);
    } catch (const ConversionError&) {
    }
    GetAttrText(v, key);
  }
  return 0;
}
