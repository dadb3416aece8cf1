// Server names, NodeId texts and value texts of the OPC UA client.
#include "io/opcua_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "io/opcua_encoding.h"
#include "io/opcua_status.h"
#include "model/date_text.h"

namespace velmora::opcua {
namespace {

constexpr std::string_view kScheme = "opc.tcp://";

// substr clamps to the length of s, so a string shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

template <typename T>
bool ParseDecimal(std::string_view s, T& out) {
  // Only plain digits are accepted, so signs, spaces and empty text are refused. ec rejects values
  // too large for T, such as "70000" for uint16_t.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "8-4-4-4-12" hexadecimal digits, optionally in braces.
bool ParseGuid(std::string_view s, Guid& g) {
  // A braced GUID is 38 characters; the braces are stripped before the 36-character check.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  uint8_t bytes[16];
  int n = 0;
  // Reads pairs of hex digits and skips the dashes. Every group has an even length, so a pair
  // never straddles a dash, and the n == 16 check keeps writes inside `bytes`.
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '-') {
      ++i;
      continue;
    }
    const int hi = HexDigit(s[i]);
    const int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n == 16) return false;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return false;
  // The first three groups become integers in the order written, so "01020304-..." gives data1
  // 0x01020304. The last two groups fill data4 byte by byte.
  g.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return true;
}

std::string GuidText(const Guid& g) {
  char buf[40];
  // Upper-case hex without braces, a form that ParseGuid reads back.
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2,
                g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                g.data4[7]);
  return buf;
}

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool DecodeBase64(std::string_view s, std::string& out) {
  out.clear();
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  // Padding is dropped and the length need not be a multiple of 4. A remainder of one character
  // carries only 6 bits, which is not a whole byte.
  if (s.size() % 4 == 1) return false;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    const auto pos = kBase64.find(c);
    if (pos == std::string_view::npos) return false;
    // Each character adds 6 bits, and once 8 are collected the top byte is emitted. "TQ" gives 'M'
    // (0x4D), and its 4 leftover bits are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

std::string EncodeBase64(std::string_view s) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : s) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kBase64[(acc >> bits) & 0x3F]);
    }
  }
  // The leftover 2 or 4 bits are zero-padded into a last character, then '=' fills to a multiple
  // of 4: "M" gives "TQ==".
  if (bits > 0) out.push_back(kBase64[(acc << (6 - bits)) & 0x3F]);
  while (out.size() % 4 != 0) out.push_back('=');
  return out;
}

// The general form of a real with "," as the decimal mark and an exponent as "E" + digits ("1E20", "1,5E-7").
std::string RealText(const char* first, const char* last) {
  std::string out;
  bool exponent = false;
  bool exponent_digit = false;
  // Rewrites to_chars output: "." becomes ",", the exponent letter becomes "E", and "+" and the
  // exponent's leading zeros are dropped, so "1.5e-07" becomes "1,5E-7". If every exponent digit
  // was zero, a single "0" is put back.
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    if (c == '.') {
      out += ',';
    } else if (c == 'e' || c == 'E') {
      out += 'E';
      exponent = true;
    } else if (exponent && c == '+') {
    } else if (exponent && c == '0' && !exponent_digit) {
    } else {
      // A '-' in the exponent is kept but does not count as a digit, so zeros right after it are
      // still dropped.
      if (exponent && c != '-') exponent_digit = true;
      out += c;
    }
  }
  if (exponent && !exponent_digit) out += '0';
  return out;
}

std::string DoubleText(double v) {
  // v == 0 also holds for -0.0, so both zeros give "0".
  if (v == 0) return "0";
  char buf[64];
  // General format with 15 significant digits: 1e20 gives "1e+20", which RealText turns into
  // "1E20".
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return RealText(buf, r.ptr);
}

std::string FloatText(float v) {
  if (v == 0) return "0";
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same float.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return RealText(buf, r.ptr);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number with "," or "." as the mark and an optional exponent; no "inf", "nan" or hex.
bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  if (text.empty()) return false;
  std::string s(text);
  // A sign must be followed by a digit or a decimal mark, which keeps "inf", "nan" and a second
  // sign away from from_chars.
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == ',')) return false;
  int marks = 0;
  for (char& c : s) {
    // Both marks become '.', the only mark from_chars reads. "1,5" and "1.5" are both 1.5, while
    // "1,000.5" has two marks and is refused.
    if (c == ',') c = '.';
    if (c == '.') ++marks;
  }
  if (marks > 1) return false;
  // A leading '+' is skipped because from_chars does not accept it; a '-' stays.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // The whole text must be consumed, so "12abc" and "0x1F" are refused.
  if (ptr != last) return false;
  if (ec == std::errc::result_out_of_range) {
    // An out-of-range result gives an infinity with the text's sign. TextToValue for reals and the
    // range check in IntegerOf turn it into BadOutOfRange.
    value = s[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;  // reported as out of range by the caller
  }
  return ec == std::errc();
}

// Only the letters of a are lowered, so b must already be lower case, as the "true" and "false"
// literals are.
bool LowerEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

template <typename T>
StatusCode IntegerOf(std::string_view text, T& out) {
  const std::string_view t = Trim(text);
  // Exact decimal first, so 64-bit values keep every digit.
  std::string_view digits = t.substr(!t.empty() && t[0] == '+' ? 1 : 0);
  if (!digits.empty()) {
    // A plain integer is read directly. "300" for uint8_t ends at the last digit with
    // result_out_of_range, while "-5" for uint8_t or "12.6" stops early and falls through to the
    // real path.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (ptr == digits.data() + digits.size()) {
      if (ec == std::errc()) return kGood;
      if (ec == std::errc::result_out_of_range) return kBadOutOfRange;
    }
  }
  double v = 0;
  // Other text is read as a real and rounded half away from zero: "12,6" gives 13 and "-2,5" gives
  // -3. "-5" for an unsigned type then fails the minimum check.
  if (!ParseReal(t, v)) return kBadTypeMismatch;
  v = std::round(v);
  // Compared in double: the limits of 64-bit types round up to a power of two, which is already out.
  if (!(v >= static_cast<double>(std::numeric_limits<T>::min())) ||
      !(v < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
    return kBadOutOfRange;
  out = static_cast<T>(v);
  return kGood;
}

template <typename T>
StatusCode SignedValue(std::string_view text, BuiltinType type, Variant& out) {
  T v{};
  const StatusCode s = IntegerOf(text, v);
  // Every signed width is widened into the int64_t slot, which is where ValueToText reads signed
  // types.
  if (s == kGood) out = Variant::Of(type, static_cast<int64_t>(v));
  return s;
}

template <typename T>
StatusCode UnsignedValue(std::string_view text, BuiltinType type, Variant& out) {
  T v{};
  const StatusCode s = IntegerOf(text, v);
  // Every unsigned width is stored in the uint64_t slot, matching ValueToText.
  if (s == kGood) out = Variant::Of(type, static_cast<uint64_t>(v));
  return s;
}

// "dd.MM.yyyy[ H:mm[:ss]]" in local time.
bool ParseDateTime(std::string_view text, int64_t& ticks) {
  const std::string s(Trim(text));
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  int used = -1;
  // %n records how many characters the date used and is not counted in sscanf's result. `used`
  // stays -1 if matching stopped earlier. The widths %2d and %4d cap each field, so "123.01.2020"
  // fails.
  if (std::sscanf(s.c_str(), "%2d.%2d.%4d%n", &day, &month, &year, &used) != 3 || used < 0) return false;
  if (static_cast<std::size_t>(used) != s.size()) {
    const char* rest = s.c_str() + used;
    int more = -1;
    // Anything after the date must be a time. The space in the format matches any amount of
    // whitespace, including none, so "01.02.2020 8:05" and "...8:05:30" are both read.
    if (std::sscanf(rest, " %2d:%2d%n", &hour, &minute, &more) != 2 || more < 0) return false;
    rest += more;
    if (*rest == ':') {
      more = -1;
      if (std::sscanf(rest, ":%2d%n", &second, &more) != 1 || more < 0) return false;
      rest += more;
    }
    // Any text after the time makes the whole input invalid.
    if (*rest != '\0') return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime moves an impossible date such as 31.02.2021 into March, so a changed tm_mday shows the
  // day did not exist. tm_isdst = -1 lets mktime decide daylight saving itself.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return false;
  ticks = DateTimeFromUnixMillis(static_cast<int64_t>(t) * 1000);
  return true;
}

}  // namespace

// Copies server text for display, cut after kServerTextLength characters with "…" appended.
// Characters are counted by their UTF-8 lead bytes, and control characters, DEL and C1 controls
// (0xC2 followed by 0x80 to 0x9F) are shown as U+FFFD.
std::string ServerText(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) belong to the character before them, so they are not counted.
    const bool continuation = (c & 0xC0) == 0x80;
    if (!continuation && ++characters > kServerTextLength) {
      out += "…";
      break;
    }
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Both bytes of a C1 control are replaced by a single U+FFFD.
      if (c1) ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

bool ParseEndpointAddress(std::string_view name, EndpointAddress& out, std::string& error) {
  out = EndpointAddress{};
  if (!StartsWith(name, kScheme)) {
    error = "the server name does not start with \"opc.tcp://\"";
    return false;
  }
  std::string_view rest = name.substr(kScheme.size());
  std::string_view query;
  // The query is split off first, so a '/' inside it is not taken as the start of the path. The
  // path keeps its leading '/'.
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    out.path = std::string(rest.substr(slash));
  }
  std::string_view port_text;
  // A bracketed host is an IPv6 literal whose colons belong to the host. "[::1]:4840" gives host
  // "::1" and port "4840".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "unclosed \"[\" in the host";
      return false;
    }
    out.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "text after the host";
        return false;
      }
      port_text = after.substr(1);
      if (port_text.empty()) {
        error = "no port after \":\"";
        return false;
      }
    }
  } else {
    // Without brackets, the last ':' starts the port, so "plc:4840" gives host "plc". With no
    // colon, substr(0, npos) keeps the whole authority, and out.port keeps the value
    // EndpointAddress{} gave it.
    const auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port_text = authority.substr(colon + 1);
      if (port_text.empty()) {
        error = "no port after \":\"";
        return false;
      }
    }
  }
  if (out.host.empty()) {
    error = "no host";
    return false;
  }
  // Ports above 65535 fail ParseDecimal through uint16_t overflow, and 0 is refused separately.
  if (!port_text.empty() && (!ParseDecimal(port_text, out.port) || out.port == 0)) {
    error = "the port \"" + std::string(port_text) + "\" is not a number from 1 to 65535";
    return false;
  }
  if (!query.empty()) {
    if (!StartsWith(query, "ns=") || !ParseDecimal(query.substr(3), out.default_ns)) {
      error = "the only query is \"?ns=N\" with N from 0 to 65535";
      return false;
    }
  }
  out.url = std::string(name.substr(0, name.size() - (query.empty() ? 0 : query.size() + 1)));
  return true;
}

bool ParseNodeIdText(std::string_view text, uint16_t default_ns, NodeId& out, std::string& error) {
  out = NodeId{};
  if (text.empty()) {
    error = "empty item ID";
    return false;
  }
  const bool prefixed = StartsWith(text, "ns=") || StartsWith(text, "i=") || StartsWith(text, "s=") ||
                        StartsWith(text, "g=") || StartsWith(text, "b=");
  // Text without a known prefix becomes a String NodeId in default_ns, so "Line1.Speed" is taken
  // whole.
  if (!prefixed) {
    out = NodeId::String(default_ns, std::string(text));
    return true;
  }
  std::string_view rest = text;
  // A prefixed text without "ns=" uses namespace 0, not default_ns: "i=85" is in namespace 0.
  uint16_t ns = 0;
  if (StartsWith(rest, "ns=")) {
    const auto semi = rest.find(';');
    if (semi == std::string_view::npos || !ParseDecimal(rest.substr(3, semi - 3), ns)) {
      error = "\"ns=\" needs a namespace number from 0 to 65535 and \";\"";
      return false;
    }
    rest = rest.substr(semi + 1);
  }
  if (rest.size() < 2 || rest[1] != '=') {
    error = "an identifier \"i=\", \"s=\", \"g=\" or \"b=\" is expected after the namespace";
    return false;
  }
  const char kind = rest[0];
  const std::string_view id = rest.substr(2);
  out.ns = ns;
  switch (kind) {
    case 'i':
      // The 'i' case leaves kind as NodeId{} set it.
      if (!ParseDecimal(id, out.numeric)) {
        error = "\"i=\" needs a number from 0 to 4294967295";
        return false;
      }
      return true;
    case 's':
      if (id.empty()) {
        error = "\"s=\" needs a name";
        return false;
      }
      out.kind = NodeId::Kind::String;
      out.text = std::string(id);
      return true;
    case 'g':
      out.kind = NodeId::Kind::Guid;
      if (!ParseGuid(id, out.guid)) {
        error = "\"g=\" needs a GUID written 8-4-4-4-12 in hexadecimal";
        return false;
      }
      return true;
    case 'b':
      out.kind = NodeId::Kind::Opaque;
      if (id.empty() || !DecodeBase64(id, out.text)) {
        error = "\"b=\" needs base64 text";
        return false;
      }
      return true;
    default:
      error = "an identifier \"i=\", \"s=\", \"g=\" or \"b=\" is expected after the namespace";
      return false;
  }
}

// Splits "nsu=URI;X=ID". The URI ends at the earliest ";i=", ";s=", ";g=" or ";b=", and the
// identifier starts after that ';'. In the URI, "%3B" stands for ';' and "%25" for '%'; other
// percent sequences stay as written.
bool SplitNamespaceUri(std::string_view text, std::string& uri, std::string_view& identifier) {
  if (!StartsWith(text, "nsu=")) return false;
  std::size_t end = std::string_view::npos;
  for (const char* kind : {";i=", ";s=", ";g=", ";b="}) end = std::min(end, text.find(kind, 4));
  const std::string_view raw = text.substr(4, end == std::string_view::npos ? text.size() - 4 : end - 4);
  identifier = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  uri.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && raw.size() - i >= 3) {
      const std::string_view code = raw.substr(i, 3);
      if (code == "%3B" || code == "%3b" || code == "%25") {
        uri += code == "%25" ? '%' : ';';
        i += 2;
        continue;
      }
    }
    uri += raw[i];
  }
  return true;
}

bool ResolveNodeIdText(std::string_view text, uint16_t default_ns, const std::vector<std::string>& namespaces,
                       NodeId& out, std::string& error) {
  std::string uri;
  std::string_view identifier;
  if (!SplitNamespaceUri(text, uri, identifier)) return ParseNodeIdText(text, default_ns, out, error);
  out = NodeId{};
  if (uri.empty() || identifier.empty()) {
    error = "\"nsu=\" needs a namespace URI followed by \";i=\", \";s=\", \";g=\" or \";b=\"";
    return false;
  }
  const auto it = std::find(namespaces.begin(), namespaces.end(), uri);
  // Namespace indexes are 16-bit, so a URI beyond index 65535 counts as absent.
  if (it == namespaces.end() || it - namespaces.begin() > 65535) {
    error = "the server has no namespace \"" + uri + "\"";
    return false;
  }
  // The text is rebuilt as "ns=N;..." so the usual parser reads the identifier: a URI at index 3
  // with "s=Temp" becomes "ns=3;s=Temp".
  const std::string numbered = "ns=" + std::to_string(it - namespaces.begin()) + ";" + std::string(identifier);
  return ParseNodeIdText(numbered, default_ns, out, error);
}

std::string NodeIdText(const NodeId& node) {
  // Namespace 0 is left out, matching ParseNodeIdText, which reads a missing "ns=" as 0.
  std::string out = node.ns == 0 ? "" : "ns=" + std::to_string(node.ns) + ";";
  switch (node.kind) {
    case NodeId::Kind::Numeric:
      return out + "i=" + std::to_string(node.numeric);
    case NodeId::Kind::String:
      return out + "s=" + node.text;
    case NodeId::Kind::Guid:
      return out + "g=" + GuidText(node.guid);
    case NodeId::Kind::Opaque:
      return out + "b=" + EncodeBase64(node.text);
  }
  return out;
}

bool ValueToText(const Variant& value, std::string& text) {
  if (value.is_array) return false;
  const auto& v = value.value;
  switch (value.type) {
    case BuiltinType::Boolean:
      // Booleans are written as "1" and "0", which TextToValue reads back through ParseReal.
      text = std::get<bool>(v) ? "1" : "0";
      return true;
    case BuiltinType::SByte:
    case BuiltinType::Int16:
    case BuiltinType::Int32:
    case BuiltinType::Int64:
      text = std::to_string(std::get<int64_t>(v));
      return true;
    case BuiltinType::Byte:
    case BuiltinType::UInt16:
    case BuiltinType::UInt32:
    case BuiltinType::UInt64:
    case BuiltinType::StatusCode:
      text = std::to_string(std::get<uint64_t>(v));
      return true;
    case BuiltinType::Float: {
      const double d = std::get<double>(v);
      // Float values are held as double. Narrowing to float before formatting gives 0.1f as "0,1"
      // rather than "0,100000001490116".
      text = std::isfinite(d) ? FloatText(static_cast<float>(d))
             : std::isnan(d)  ? "NaN"
             : d > 0          ? "INF"
                              : "-INF";
      return true;
    }
    case BuiltinType::Double: {
      const double d = std::get<double>(v);
      text = std::isfinite(d) ? DoubleText(d) : std::isnan(d) ? "NaN" : d > 0 ? "INF" : "-INF";
      return true;
    }
    case BuiltinType::String:
    case BuiltinType::XmlElement:
      text = std::get<std::string>(v);
      return true;
    case BuiltinType::DateTime: {
      const auto ms = std::chrono::milliseconds(UnixMillisFromDateTime(std::get<int64_t>(v)));
      text = FormatDateTime(TimePoint(std::chrono::duration_cast<TimePoint::duration>(ms)));
      return true;
    }
    case BuiltinType::Guid:
      text = GuidText(std::get<Guid>(v));
      return true;
    case BuiltinType::NodeId:
    case BuiltinType::ExpandedNodeId:
      text = NodeIdText(std::get<NodeId>(v));
      return true;
    case BuiltinType::QualifiedName:
      // Only the name is kept. The namespace of a QualifiedName and the locale of a LocalizedText
      // are dropped.
      text = std::get<QualifiedName>(v).name;
      return true;
    case BuiltinType::LocalizedText:
      text = std::get<LocalizedText>(v).text;
      return true;
    default:
      // Any type not handled above has no text form. ItemValueOf turns the false result into
      // BadTypeMismatch.
      return false;
  }
}

StatusCode TextToValue(std::string_view text, BuiltinType type, Variant& out) {
  switch (type) {
    case BuiltinType::Boolean: {
      const std::string_view t = Trim(text);
      // "true" and "false" are accepted in any case. Otherwise any number works, with zero giving
      // false and anything else true: "0,0" is false and "-2" is true.
      if (LowerEquals(t, "true") || LowerEquals(t, "false")) {
        out = Variant::Of(type, LowerEquals(t, "true"));
        return kGood;
      }
      double v = 0;
      if (!ParseReal(t, v)) return kBadTypeMismatch;
      out = Variant::Of(type, v != 0);
      return kGood;
    }
    case BuiltinType::SByte:
      return SignedValue<int8_t>(text, type, out);
    case BuiltinType::Int16:
      return SignedValue<int16_t>(text, type, out);
    case BuiltinType::Int32:
      return SignedValue<int32_t>(text, type, out);
    case BuiltinType::Int64:
      return SignedValue<int64_t>(text, type, out);
    case BuiltinType::Byte:
      return UnsignedValue<uint8_t>(text, type, out);
    case BuiltinType::UInt16:
      return UnsignedValue<uint16_t>(text, type, out);
    case BuiltinType::UInt32:
      return UnsignedValue<uint32_t>(text, type, out);
    case BuiltinType::UInt64:
      return UnsignedValue<uint64_t>(text, type, out);
    case BuiltinType::Float:
    case BuiltinType::Double: {
      double v = 0;
      if (!ParseReal(text, v)) return kBadTypeMismatch;
      // This refuses the infinity that ParseReal gives for out-of-range text.
      if (!std::isfinite(v)) return kBadOutOfRange;
      // The float range is checked before narrowing, so "1E39" gives BadOutOfRange instead of
      // infinity. Values in range are rounded to float precision and stored as double.
      if (type == BuiltinType::Float && std::fabs(v) > std::numeric_limits<float>::max())
        return kBadOutOfRange;
      out = Variant::Of(type, type == BuiltinType::Float ? static_cast<double>(static_cast<float>(v)) : v);
      return kGood;
    }
    case BuiltinType::String:
      // String and LocalizedText keep the text untrimmed; LocalizedText gets an empty locale.
      out = Variant::Of(type, std::string(text));
      return kGood;
    case BuiltinType::LocalizedText:
      out = Variant::Of(type, LocalizedText{"", std::string(text)});
      return kGood;
    case BuiltinType::DateTime: {
      int64_t ticks = 0;
      if (!ParseDateTime(text, ticks)) return kBadTypeMismatch;
      out = Variant::Of(type, ticks);
      return kGood;
    }
    default:
      // Other types cannot be written from text.
      return kBadTypeMismatch;
  }
}

BuiltinType BuiltinTypeOfDataType(const NodeId& data_type, BuiltinType value_type) {
  if (data_type.ns == 0 && data_type.kind == NodeId::Kind::Numeric) {
    const uint32_t id = data_type.numeric;
    // Namespace-0 numeric ids from 1 to kMaxBuiltinType are the builtin types themselves. 24 is
    // excluded so that it falls through to value_type.
    if (id >= 1 && id <= static_cast<uint32_t>(kMaxBuiltinType) && id != 24 /* BaseDataType */)
      return static_cast<BuiltinType>(id);
    switch (id) {
      case 290:  // Duration
        return BuiltinType::Double;
      case 293:  // Date
      case 294:  // UtcTime
        return BuiltinType::DateTime;
      case 288:    // IntegerId
      case 289:    // Counter
      case 17588:  // Index
      case 20998:  // VersionTime
        return BuiltinType::UInt32;
      case 291:    // NumericRange
      case 292:    // Time
      case 295:    // LocaleId
      case 12877:  // NormalizedString
      case 12878:  // DecimalString
      case 12879:  // DurationString
      case 12880:  // TimeString
      case 12881:  // DateString
        return BuiltinType::String;
      case 29:  // Enumeration
        return BuiltinType::Int32;
      default:
        break;
    }
  }
  // Abstract (Number, Integer, BaseDataType) and server-defined types: what the node holds now.
  return value_type;
}

// Maps builtin types to the VARIANT type numbers named in the comments. Text-like and identifier
// types map to VT_BSTR, and any type not listed, ExpandedNodeId included, gives VT_EMPTY.
uint16_t CanonicalVarType(BuiltinType type) {
  switch (type) {
    case BuiltinType::Boolean:
      return 11;  // VT_BOOL
    case BuiltinType::SByte:
      return 16;  // VT_I1
    case BuiltinType::Byte:
      return 17;  // VT_UI1
    case BuiltinType::Int16:
      return 2;  // VT_I2
    case BuiltinType::UInt16:
      return 18;  // VT_UI2
    case BuiltinType::Int32:
      return 3;  // VT_I4
    case BuiltinType::UInt32:
    case BuiltinType::StatusCode:
      return 19;  // VT_UI4
    case BuiltinType::Int64:
      return 20;  // VT_I8
    case BuiltinType::UInt64:
      return 21;  // VT_UI8
    case BuiltinType::Float:
      return 4;  // VT_R4
    case BuiltinType::Double:
      return 5;  // VT_R8
    case BuiltinType::DateTime:
      return 7;  // VT_DATE
    case BuiltinType::String:
    case BuiltinType::XmlElement:
    case BuiltinType::LocalizedText:
    case BuiltinType::QualifiedName:
    case BuiltinType::Guid:
    case BuiltinType::NodeId:
      return 8;  // VT_BSTR
    default:
      return 0;  // VT_EMPTY
  }
}

ItemValue ItemValueOf(const DataValue& dv) {
  ItemValue item;
  // A read failure carries only its status, with no quality or text.
  if (IsReadFailure(dv.status)) {
    item.status = dv.status;
    return item;
  }
  item.quality = QualityOfStatus(dv.status);
  if (!dv.has_value || dv.value.type == BuiltinType::Null) {
    // Nothing to carry: whatever the status says, the value is not usable.
    item.quality = IsBad(dv.status) ? item.quality : QualityOfStatus(kBad);
    return item;
  }
  // A value without a text form gives status BadTypeMismatch with quality 0 and no text.
  if (!ValueToText(dv.value, item.text)) {
    item.status = kBadTypeMismatch;
    item.text.clear();
    item.quality = 0;
    return item;
  }
  const bool real = dv.value.type == BuiltinType::Float || dv.value.type == BuiltinType::Double;
  // NaN and infinities keep their text ("NaN", "INF", "-INF") but get the quality of kBad.
  if (real && !std::isfinite(std::get<double>(dv.value.value))) item.quality = QualityOfStatus(kBad);
  return item;
}

}  // namespace velmora::opcua
