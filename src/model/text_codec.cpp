// UTF-8 / Windows-1251 conversion through iconv, and UTF-8 text helpers.
#include "model/text_codec.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace velmora {
namespace {

// The 1251 upper half as UTF-8 texts, built once through iconv.
struct Cp1251Tables {
  // Indexed by byte minus 0x80, so byte 0xC0 is at index 0x40.
  std::array<std::string, 128> to_utf8;
  // Reverse map holding only the bytes that converted.
  std::unordered_map<char32_t, unsigned char> from_code_point;

  Cp1251Tables() {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: CP1251 is not available");
    for (int b = 0x80; b <= 0xFF; ++b) {
      char in[1] = {static_cast<char>(b)};
      char out[8] = {};
      char* in_ptr = in;
      char* out_ptr = out;
      std::size_t in_left = 1;
      std::size_t out_left = sizeof out;
      // Resets the converter's state so each byte is converted on its own.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
        to_utf8[b - 0x80] = "?";  // 0x98 has no character in 1251
        continue;
      }
      std::string utf8(out, out_ptr);
      to_utf8[b - 0x80] = utf8;
      std::size_t pos = 0;
      char32_t cp = 0;
      // Decode the single code point just produced.
      const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
      if (u[0] < 0x80) cp = u[0];
      else if ((u[0] & 0xE0) == 0xC0) cp = ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
      else cp = ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F);
      (void)pos;
      // emplace keeps the first byte if two bytes ever give the same code point.
      from_code_point.emplace(cp, static_cast<unsigned char>(b));
    }
    iconv_close(cd);
  }
};

const Cp1251Tables& Tables() {
  // Built on the first call with thread-safe initialization; if the constructor throws, the
  // runtime_error leaves this call and the next call tries again.
  static const Cp1251Tables tables;
  return tables;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 for an invalid byte.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // The lead byte fixes the length and its payload bits: 0xD0 gives len 2 and cp 0x10; bytes
  // 0x80..0xBF and 0xF8 upward return 0.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else return 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: D0 9F gives (0x10 << 6) | 0x1F = 0x41F.
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8ToCp1251(std::string_view utf8) {
  const auto& tables = Tables();
  std::string out;
  // Each input sequence yields one byte, so the output is never longer than the input.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(utf8, i, cp);
    // An invalid byte becomes one "?" and decoding restarts at the next byte, so the rest of the
    // text still converts.
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      auto it = tables.from_code_point.find(cp);
      out += it == tables.from_code_point.end() ? '?' : static_cast<char>(it->second);
    }
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  const auto& tables = Tables();
  std::string out;
  // An upper-half byte can become two or more UTF-8 bytes, hence the doubled reserve.
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else out += tables.to_utf8[b - 0x80];
  }
  return out;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  // Counts every byte that is not a 10xxxxxx continuation, so a stray invalid byte counts as a
  // character too.
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string CutUtf8(std::string_view utf8, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // Returns at the lead byte of character max_chars + 1: "aбc" (61 D0 B1 63) with max_chars 2
      // stops at index 3 and keeps "aб"; max_chars 0 gives an empty text.
      if (chars == max_chars) return std::string(utf8.substr(0, i));
      ++chars;
    }
  }
  return std::string(utf8);
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  // Bytes at or above 0x80 are left as they are, so UTF-8 sequences pass through intact.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string LowerUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out += utf8[i++];
      continue;
    }
    i += len;
    // Each shift stays within two-byte UTF-8, so the byte count is kept: U+0410 becomes U+0430 and
    // U+0401 becomes U+0451; invalid bytes were copied unchanged above.
    if (cp >= U'A' && cp <= U'Z') cp += 0x20;
    else if (cp >= 0x0410 && cp <= 0x042F) cp += 0x20;  // А..Я
    else if (cp >= 0x0400 && cp <= 0x040F) cp += 0x50;  // Ё, Ђ, ...
    AppendUtf8(out, cp);
  }
  return out;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // Separators, control bytes and DEL become "_"; bytes at or above 0x80 are kept, so UTF-8
    // names survive.
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) out += '_';
    else if (c == '.' && !out.empty() && out.back() == '.') out.back() = '_', out += '_';
    else out += c;
  }
  // Covers empty input too, since find_first_not_of on an empty text returns npos; "." becomes
  // "_".
  if (out.find_first_not_of('.') == std::string::npos) out = "_";
  return out;
}

}  // namespace velmora
