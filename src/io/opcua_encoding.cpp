// OPC UA binary encoding and bounds-checked decoding of the built-in types.
#include "io/opcua_encoding.h"

#include <bit>
#include <limits>

namespace velmora::opcua {
namespace {

// NodeId encoding bytes.
constexpr uint8_t kTwoByte = 0x00;
constexpr uint8_t kFourByte = 0x01;
constexpr uint8_t kNumeric = 0x02;
constexpr uint8_t kStringId = 0x03;
constexpr uint8_t kGuidId = 0x04;
constexpr uint8_t kOpaqueId = 0x05;
constexpr uint8_t kHasNamespaceUri = 0x80;
constexpr uint8_t kHasServerIndex = 0x40;

// DataValue mask bits.
constexpr uint8_t kDvValue = 0x01;
constexpr uint8_t kDvStatus = 0x02;
constexpr uint8_t kDvSourceTime = 0x04;
constexpr uint8_t kDvServerTime = 0x08;
constexpr uint8_t kDvSourcePico = 0x10;
constexpr uint8_t kDvServerPico = 0x20;

// Variant encoding byte.
constexpr uint8_t kVariantTypeMask = 0x3F;
constexpr uint8_t kVariantDimensions = 0x40;
constexpr uint8_t kVariantArray = 0x80;

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;

// The smallest encoding of one element of a built-in type; bounds array lengths before reading.
std::size_t MinEncodedSize(BuiltinType t) {
  switch (t) {
    case BuiltinType::Boolean:
    case BuiltinType::SByte:
    case BuiltinType::Byte:
    case BuiltinType::ExtensionObject:  // at least a two-byte NodeId and the encoding byte: checked as 1
    case BuiltinType::LocalizedText:
    case BuiltinType::DataValue:
    case BuiltinType::Variant:
    case BuiltinType::DiagnosticInfo:
    case BuiltinType::ExpandedNodeId:
    case BuiltinType::Null:
      return 1;
    case BuiltinType::Int16:
    case BuiltinType::UInt16:
    case BuiltinType::NodeId:
      return 2;
    case BuiltinType::Int32:
    case BuiltinType::UInt32:
    case BuiltinType::Float:
    case BuiltinType::StatusCode:
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
      return 4;
    case BuiltinType::QualifiedName:
      return 6;
    case BuiltinType::Int64:
    case BuiltinType::UInt64:
    case BuiltinType::Double:
    case BuiltinType::DateTime:
      return 8;
    case BuiltinType::Guid:
      return 16;
  }
  return 1;
}

}  // namespace

// ---- Encoder ----

void Encoder::UInt16(uint16_t v) {
  buf_.push_back(static_cast<uint8_t>(v));
  buf_.push_back(static_cast<uint8_t>(v >> 8));
}

void Encoder::UInt32(uint32_t v) {
  for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Encoder::UInt64(uint64_t v) {
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Encoder::Float(float v) { UInt32(std::bit_cast<uint32_t>(v)); }
void Encoder::Double(double v) { UInt64(std::bit_cast<uint64_t>(v)); }

void Encoder::String(std::string_view v) {
  // The length is a signed Int32. An empty view writes 0, not the -1 that NullString writes, and
  // both read back as an empty string.
  Int32(static_cast<int32_t>(v.size()));
  buf_.insert(buf_.end(), v.begin(), v.end());
}

// data1 to data3 are little-endian integers, while the 8 bytes of data4 are copied in their stored
// order; Decoder::Guid reads them back the same way.
void Encoder::Guid(const opcua::Guid& g) {
  UInt32(g.data1);
  UInt16(g.data2);
  UInt16(g.data3);
  buf_.insert(buf_.end(), g.data4.begin(), g.data4.end());
}

void Encoder::NodeId(const opcua::NodeId& n) {
  switch (n.kind) {
    case opcua::NodeId::Kind::Numeric:
      // Picks the shortest form. Namespace 0 with an id up to 255 takes 2 bytes (00 55 for id 85).
      // A namespace and id that fit in one and two bytes take 4 (01 02 E8 03 for ns 2, id 1000).
      // Anything else takes 7.
      if (n.ns == 0 && n.numeric <= 0xFF) {
        Byte(kTwoByte);
        Byte(static_cast<uint8_t>(n.numeric));
      } else if (n.ns <= 0xFF && n.numeric <= 0xFFFF) {
        Byte(kFourByte);
        Byte(static_cast<uint8_t>(n.ns));
        UInt16(static_cast<uint16_t>(n.numeric));
      } else {
        Byte(kNumeric);
        UInt16(n.ns);
        UInt32(n.numeric);
      }
      return;
    case opcua::NodeId::Kind::String:
      // Non-numeric ids always carry the full 2-byte namespace after the encoding byte, as
      // NodeIdBody reads it.
      Byte(kStringId);
      UInt16(n.ns);
      String(n.text);
      return;
    case opcua::NodeId::Kind::Guid:
      Byte(kGuidId);
      UInt16(n.ns);
      Guid(n.guid);
      return;
    case opcua::NodeId::Kind::Opaque:
      Byte(kOpaqueId);
      UInt16(n.ns);
      ByteString(n.text);
      return;
  }
}

void Encoder::QualifiedName(const opcua::QualifiedName& q) {
  UInt16(q.ns);
  String(q.name);
}

void Encoder::LocalizedText(const opcua::LocalizedText& t) {
  // Bit 1 marks a locale and bit 2 a text, and an empty field is left out. A text with neither is
  // the single byte 0 and reads back with both strings empty.
  const uint8_t mask = (t.locale.empty() ? 0 : 1) | (t.text.empty() ? 0 : 2);
  Byte(mask);
  if (mask & 1) String(t.locale);
  if (mask & 2) String(t.text);
}

void Encoder::ExtensionObject(const opcua::ExtensionObject& e) {
  NodeId(e.type_id);
  Byte(e.encoding);
  // Encoding 0 means no body, so not even a length is written; the decoder reads a body only for a
  // nonzero encoding.
  if (e.encoding != 0) ByteString(e.body);
}

void Encoder::NullExtensionObject() {
  // A null object is three zero bytes: the two-byte NodeId form, id 0, and encoding 0.
  Byte(kTwoByte);
  Byte(0);
  Byte(0);
}

void Encoder::Variant(const opcua::Variant& v) {
  // The type byte never carries the array or dimensions bit, so only scalars are written.
  Byte(static_cast<uint8_t>(v.type));
  switch (v.type) {
    case BuiltinType::Null:
      return;
    case BuiltinType::Boolean:
      Boolean(std::get<bool>(v.value));
      return;
    case BuiltinType::SByte:
      Byte(static_cast<uint8_t>(std::get<int64_t>(v.value)));
      return;
    case BuiltinType::Byte:
      Byte(static_cast<uint8_t>(std::get<uint64_t>(v.value)));
      return;
    case BuiltinType::Int16:
      Int16(static_cast<int16_t>(std::get<int64_t>(v.value)));
      return;
    case BuiltinType::UInt16:
      UInt16(static_cast<uint16_t>(std::get<uint64_t>(v.value)));
      return;
    case BuiltinType::Int32:
      Int32(static_cast<int32_t>(std::get<int64_t>(v.value)));
      return;
    case BuiltinType::UInt32:
    case BuiltinType::StatusCode:
      UInt32(static_cast<uint32_t>(std::get<uint64_t>(v.value)));
      return;
    case BuiltinType::Int64:
    case BuiltinType::DateTime:
      Int64(std::get<int64_t>(v.value));
      return;
    case BuiltinType::UInt64:
      UInt64(std::get<uint64_t>(v.value));
      return;
    case BuiltinType::Float:
      // The variant holds floating values as double; they are narrowed here to 4 bytes.
      Float(static_cast<float>(std::get<double>(v.value)));
      return;
    case BuiltinType::Double:
      Double(std::get<double>(v.value));
      return;
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
      // ByteString and XmlElement share the String layout: an Int32 length, then the bytes.
      String(std::get<std::string>(v.value));
      return;
    case BuiltinType::Guid:
      Guid(std::get<opcua::Guid>(v.value));
      return;
    case BuiltinType::NodeId:
      NodeId(std::get<opcua::NodeId>(v.value));
      return;
    case BuiltinType::QualifiedName:
      QualifiedName(std::get<opcua::QualifiedName>(v.value));
      return;
    case BuiltinType::LocalizedText:
      LocalizedText(std::get<opcua::LocalizedText>(v.value));
      return;
    case BuiltinType::ExtensionObject:
      ExtensionObject(std::get<opcua::ExtensionObject>(v.value));
      return;
    default:
      // DataValue, Variant, DiagnosticInfo and ExpandedNodeId end here, and the type byte has
      // already been appended when this throws.
      throw std::logic_error("Variant of this type is not written by the client");
  }
}

void Encoder::DataValue(const opcua::DataValue& v) {
  // The bits are derived from the fields, so a zero status or zero timestamp is left out entirely,
  // and no picosecond bit is ever set.
  uint8_t mask = 0;
  if (v.has_value) mask |= kDvValue;
  if (v.status != 0) mask |= kDvStatus;
  if (v.source_timestamp != 0) mask |= kDvSourceTime;
  if (v.server_timestamp != 0) mask |= kDvServerTime;
  Byte(mask);
  if (mask & kDvValue) Variant(v.value);
  if (mask & kDvStatus) UInt32(v.status);
  if (mask & kDvSourceTime) DateTime(v.source_timestamp);
  if (mask & kDvServerTime) DateTime(v.server_timestamp);
}

void Encoder::PatchUInt32(std::size_t offset, uint32_t v) {
  // at() throws std::out_of_range for a byte past the buffer end, so offset must point at four
  // bytes already written, such as a size placeholder.
  for (int i = 0; i < 4; ++i) buf_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

// ---- Decoder ----

void Decoder::Need(std::size_t n) const {
  // Comparing against remaining() avoids the overflow that pos_ + n could hit for a huge n.
  if (n > remaining()) {
    throw DecodeError("message ends early: " + std::to_string(n) + " bytes needed at offset " +
                      std::to_string(pos_) + ", " + std::to_string(remaining()) + " left");
  }
}

std::span<const uint8_t> Decoder::Take(std::size_t n) {
  Need(n);
  // The span points into the caller's data and stays valid only as long as that buffer does.
  auto s = data_.subspan(pos_, n);
  pos_ += n;
  return s;
}

uint8_t Decoder::Byte() {
  Need(1);
  return data_[pos_++];
}

uint16_t Decoder::UInt16() {
  Need(2);
  // The bytes promote to int before shifting, so 0x34, 0x12 give 0x1234.
  const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t Decoder::UInt32() {
  Need(4);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

uint64_t Decoder::UInt64() {
  Need(8);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return v;
}

float Decoder::Float() { return std::bit_cast<float>(UInt32()); }
double Decoder::Double() { return std::bit_cast<double>(UInt64()); }

std::string Decoder::String() {
  const int32_t n = Int32();
  // -1 is the null string and reads as empty, as does 0. Any lower length is refused rather than
  // cast to a huge size_t.
  if (n < -1) throw DecodeError("negative string length " + std::to_string(n));
  if (n <= 0) return {};
  // Take checks the length against the bytes left before the string is allocated.
  const auto s = Take(static_cast<std::size_t>(n));
  return std::string(s.begin(), s.end());
}

std::string Decoder::ByteString() { return String(); }

opcua::Guid Decoder::Guid() {
  opcua::Guid g;
  g.data1 = UInt32();
  g.data2 = UInt16();
  g.data3 = UInt16();
  const auto tail = Take(8);
  std::copy(tail.begin(), tail.end(), g.data4.begin());
  return g;
}

opcua::NodeId Decoder::NodeIdBody(uint8_t encoding) {
  opcua::NodeId n;
  // The top two bits are the expanded flags. Masking them lets ExpandedNodeId share this switch;
  // NodeId refuses them before calling.
  switch (encoding & 0x3F) {
    case kTwoByte:
      // In the two-byte form the namespace keeps its default and the id is a single byte.
      n.numeric = Byte();
      return n;
    case kFourByte:
      n.ns = Byte();
      n.numeric = UInt16();
      return n;
    case kNumeric:
      n.ns = UInt16();
      n.numeric = UInt32();
      return n;
    case kStringId:
      n.ns = UInt16();
      n.kind = opcua::NodeId::Kind::String;
      n.text = String();
      return n;
    case kGuidId:
      n.ns = UInt16();
      n.kind = opcua::NodeId::Kind::Guid;
      n.guid = Guid();
      return n;
    case kOpaqueId:
      n.ns = UInt16();
      n.kind = opcua::NodeId::Kind::Opaque;
      n.text = ByteString();
      return n;
    default:
      throw DecodeError("unknown NodeId encoding " + std::to_string(encoding));
  }
}

opcua::NodeId Decoder::NodeId() {
  const uint8_t encoding = Byte();
  // A plain NodeId must not carry these flags: their trailing fields would go unread and shift
  // every later read.
  if (encoding & (kHasNamespaceUri | kHasServerIndex)) throw DecodeError("NodeId with expanded flags");
  return NodeIdBody(encoding);
}

opcua::NodeId Decoder::NodeId(Bytes& raw) {
  const std::size_t start = pos_;
  // raw is filled only after the NodeId decodes, so on a DecodeError it keeps its old contents.
  opcua::NodeId n = NodeId();
  raw.assign(data_.begin() + static_cast<std::ptrdiff_t>(start),
             data_.begin() + static_cast<std::ptrdiff_t>(pos_));
  return n;
}

opcua::NodeId Decoder::ExpandedNodeId() {
  const uint8_t encoding = Byte();
  opcua::NodeId n = NodeIdBody(encoding);
  // The extra fields follow the body in this order and are read only to advance the position.
  if (encoding & kHasNamespaceUri) String();
  if (encoding & kHasServerIndex) UInt32();
  return n;
}

opcua::QualifiedName Decoder::QualifiedName() {
  opcua::QualifiedName q;
  q.ns = UInt16();
  q.name = String();
  return q;
}

opcua::LocalizedText Decoder::LocalizedText() {
  opcua::LocalizedText t;
  const uint8_t mask = Byte();
  if (mask & 1) t.locale = String();
  if (mask & 2) t.text = String();
  return t;
}

opcua::ExtensionObject Decoder::ExtensionObject() {
  opcua::ExtensionObject e;
  e.type_id = NodeId();
  e.encoding = Byte();
  // Encodings 0 to 2 pass, and 1 and 2 both carry a length-prefixed body that is kept as raw
  // bytes.
  if (e.encoding > 2) throw DecodeError("unknown ExtensionObject encoding " + std::to_string(e.encoding));
  if (e.encoding != 0) e.body = ByteString();
  return e;
}

std::size_t Decoder::ArrayLength(std::size_t min_element_size, std::size_t max_count) {
  // Same null rule as strings: -1 and 0 both give an empty array.
  const int32_t n = Int32();
  if (n < -1) throw DecodeError("negative array length " + std::to_string(n));
  if (n <= 0) return 0;
  const auto count = static_cast<std::size_t>(n);
  if (count > max_count) {
    throw DecodeError("array of " + std::to_string(count) + " elements, at most " +
                      std::to_string(max_count) + " expected");
  }
  // Dividing instead of multiplying cannot overflow. With 10 bytes left and a 4-byte minimum, 2
  // elements pass and 3 throw; a minimum of 0 skips this check.
  if (min_element_size != 0 && count > remaining() / min_element_size) {
    throw DecodeError("array of " + std::to_string(count) + " elements cannot fit in the " +
                      std::to_string(remaining()) + " bytes left");
  }
  return count;
}

void Decoder::SkipArray(std::size_t min_element_size, const std::function<void()>& element) {
  // No count cap here, so only the fit against the bytes left bounds the loop.
  const std::size_t n = ArrayLength(min_element_size, std::numeric_limits<std::size_t>::max());
  for (std::size_t i = 0; i < n; ++i) element();
}

void Decoder::SkipStringArray() {
  // Each element is at least its 4-byte length.
  SkipArray(4, [this] { String(); });
}

void Decoder::ScalarInto(opcua::Variant& v, BuiltinType t, int depth) {
  switch (t) {
    case BuiltinType::Null:
      v.value = std::monostate{};
      return;
    case BuiltinType::Boolean:
      v.value = Boolean();
      return;
    case BuiltinType::SByte:
      // The byte is reinterpreted as signed before widening, so 0xFF becomes -1, not 255.
      v.value = static_cast<int64_t>(static_cast<int8_t>(Byte()));
      return;
    case BuiltinType::Byte:
      v.value = static_cast<uint64_t>(Byte());
      return;
    case BuiltinType::Int16:
      v.value = static_cast<int64_t>(Int16());
      return;
    case BuiltinType::UInt16:
      v.value = static_cast<uint64_t>(UInt16());
      return;
    case BuiltinType::Int32:
      v.value = static_cast<int64_t>(Int32());
      return;
    case BuiltinType::UInt32:
    case BuiltinType::StatusCode:
      v.value = static_cast<uint64_t>(UInt32());
      return;
    case BuiltinType::Int64:
    case BuiltinType::DateTime:
      v.value = Int64();
      return;
    case BuiltinType::UInt64:
      v.value = UInt64();
      return;
    case BuiltinType::Float:
      v.value = static_cast<double>(Float());
      return;
    case BuiltinType::Double:
      v.value = Double();
      return;
    case BuiltinType::String:
    case BuiltinType::ByteString:
    case BuiltinType::XmlElement:
      v.value = String();
      return;
    case BuiltinType::Guid:
      v.value = Guid();
      return;
    case BuiltinType::NodeId:
      v.value = NodeId();
      return;
    case BuiltinType::ExpandedNodeId:
      v.value = ExpandedNodeId();
      return;
    case BuiltinType::QualifiedName:
      v.value = QualifiedName();
      return;
    case BuiltinType::LocalizedText:
      v.value = LocalizedText();
      return;
    case BuiltinType::ExtensionObject:
      v.value = ExtensionObject();
      return;
    case BuiltinType::DataValue:
      // DataValueAt raises the depth again for its own Variant, so each nested DataValue layer
      // counts twice toward kMaxDepth.
      DataValueAt(depth + 1);  // a value inside a value: read for its length, not kept
      v.value = std::monostate{};
      return;
    case BuiltinType::Variant:
      VariantAt(depth + 1);
      v.value = std::monostate{};
      return;
    case BuiltinType::DiagnosticInfo:
      SkipDiagnosticInfoAt(depth + 1);
      v.value = std::monostate{};
      return;
  }
}

opcua::Variant Decoder::VariantAt(int depth) {
  // Checked first, so a chain of nested values fails after kMaxDepth levels instead of exhausting
  // the stack.
  if (depth > kMaxDepth) throw DecodeError("values nested too deeply");
  const uint8_t encoding = Byte();
  // The low six bits give the type; the two high bits are the array and dimensions flags.
  const uint8_t type_id = encoding & kVariantTypeMask;
  if (type_id > kMaxBuiltinType) throw DecodeError("unknown Variant type " + std::to_string(type_id));
  opcua::Variant v;
  v.type = static_cast<BuiltinType>(type_id);
  if (encoding & kVariantArray) {
    v.is_array = true;
    // A nested Variant element must itself not be an array, but it is read the same way.
    const std::size_t n = ArrayLength(MinEncodedSize(v.type), std::numeric_limits<int32_t>::max());
    // One scratch Variant is reused across elements. For every type but String, each element is
    // decoded only to advance the position and is then overwritten.
    opcua::Variant element;
    for (std::size_t i = 0; i < n; ++i) {
      ScalarInto(element, v.type, depth);
      if (v.type == BuiltinType::String) v.strings.push_back(std::move(std::get<std::string>(element.value)));
    }
    // n comes from an Int32, so it fits back into int32_t.
    v.array_length = static_cast<int32_t>(n);
    // When flagged, the dimensions follow the elements as an Int32 array and are read only to skip
    // them.
    if (encoding & kVariantDimensions) SkipArray(4, [this] { Int32(); });
  } else {
    if (encoding & kVariantDimensions) throw DecodeError("array dimensions on a scalar Variant");
    ScalarInto(v, v.type, depth);
  }
  return v;
}

opcua::Variant Decoder::Variant() { return VariantAt(0); }

opcua::DataValue Decoder::DataValueAt(int depth) {
  if (depth > kMaxDepth) throw DecodeError("values nested too deeply");
  opcua::DataValue dv;
  const uint8_t mask = Byte();
  if (mask & kDvValue) {
    dv.has_value = true;
    dv.value = VariantAt(depth + 1);
  }
  if (mask & kDvStatus) dv.status = UInt32();
  if (mask & kDvSourceTime) dv.source_timestamp = DateTime();
  // Each picosecond field follows its own timestamp and is read and dropped, so a decoded
  // DataValue never holds one.
  if (mask & kDvSourcePico) UInt16();
  if (mask & kDvServerTime) dv.server_timestamp = DateTime();
  if (mask & kDvServerPico) UInt16();
  return dv;
}

opcua::DataValue Decoder::DataValue() { return DataValueAt(0); }

void Decoder::SkipDiagnosticInfoAt(int depth) {
  if (depth > kMaxDepth) throw DecodeError("diagnostics nested too deeply");
  const uint8_t mask = Byte();
  // Every flagged field is consumed only for its length, since nothing is kept.
  if (mask & 0x01) Int32();   // symbolic id
  if (mask & 0x02) Int32();   // namespace URI
  if (mask & 0x08) Int32();   // locale
  if (mask & 0x04) Int32();   // localized text
  if (mask & 0x10) String();  // additional info
  if (mask & 0x20) UInt32();  // inner status code
  // The inner diagnostic comes last and recurses with a raised depth.
  if (mask & 0x40) SkipDiagnosticInfoAt(depth + 1);
}

void Decoder::SkipDiagnosticInfo() { SkipDiagnosticInfoAt(0); }

// Shifts the epoch from 1970 to 1601 in milliseconds, then scales to 100 ns ticks: ms 0 gives
// 11644473600000 × 10000 = 116444736000000000 ticks.
int64_t DateTimeFromUnixMillis(int64_t ms) { return (ms + kEpochDelta * 1000) * 10000; }

int64_t UnixMillisFromDateTime(int64_t ticks) {
  // Floor division, so times before 1970 stay ordered.
  const int64_t ms = ticks >= 0 ? ticks / 10000 : -((-ticks + 9999) / 10000);
  return ms - kEpochDelta * 1000;
}

}  // namespace velmora::opcua
