// OPC UA binary encoding: a writer of the built-in types and a bounds-checked reader of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/opcua_types.h"

namespace velmora::opcua {

// A message that does not decode: too short, a length past its end, an unknown encoding, too deep.
class DecodeError : public std::runtime_error {
 public:
  explicit DecodeError(const std::string& what) : std::runtime_error(what) {}
};

// Appends little-endian encodings to a byte buffer.
class Encoder {
 public:
  Bytes& bytes() { return buf_; }
  const Bytes& bytes() const { return buf_; }
  std::size_t size() const { return buf_.size(); }

  void Boolean(bool v) { Byte(v ? 1 : 0); }
  void Byte(uint8_t v) { buf_.push_back(v); }
  void UInt16(uint16_t v);
  void UInt32(uint32_t v);
  void UInt64(uint64_t v);
  void Int16(int16_t v) { UInt16(static_cast<uint16_t>(v)); }
  void Int32(int32_t v) { UInt32(static_cast<uint32_t>(v)); }
  void Int64(int64_t v) { UInt64(static_cast<uint64_t>(v)); }
  void Float(float v);
  void Double(double v);
  void String(std::string_view v);  // length-prefixed
  void NullString() { Int32(-1); }
  void ByteString(std::string_view v) { String(v); }
  void Raw(std::span<const uint8_t> v) { buf_.insert(buf_.end(), v.begin(), v.end()); }
  void DateTime(int64_t ticks) { Int64(ticks); }
  void Guid(const opcua::Guid& g);
  void NodeId(const opcua::NodeId& n);  // the shortest form that holds it
  void QualifiedName(const opcua::QualifiedName& q);
  void LocalizedText(const opcua::LocalizedText& t);
  void ExtensionObject(const opcua::ExtensionObject& e);
  void NullExtensionObject();
  void Variant(const opcua::Variant& v);  // scalars only
  void DataValue(const opcua::DataValue& v);
  // Patches a UInt32 written earlier at `offset` (message sizes).
  void PatchUInt32(std::size_t offset, uint32_t v);

 private:
  Bytes buf_;
};

// Reads from a byte span; every read checks the bytes left and throws DecodeError when they are
// not there. Lengths are checked against the bytes left before anything is allocated, so memory
// stays within a small multiple of the message size.
class Decoder {
 public:
  static constexpr int kMaxDepth = 16;  // nesting of variants, data values and diagnostics

  explicit Decoder(std::span<const uint8_t> data) : data_(data) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }

  bool Boolean() { return Byte() != 0; }
  uint8_t Byte();
  uint16_t UInt16();
  uint32_t UInt32();
  uint64_t UInt64();
  int16_t Int16() { return static_cast<int16_t>(UInt16()); }
  int32_t Int32() { return static_cast<int32_t>(UInt32()); }
  int64_t Int64() { return static_cast<int64_t>(UInt64()); }
  float Float();
  double Double();
  std::string String();      // a null string reads as empty
  std::string ByteString();  // likewise
  int64_t DateTime() { return Int64(); }
  opcua::Guid Guid();
  opcua::NodeId NodeId();
  // A NodeId read and also kept as the exact bytes it came in.
  opcua::NodeId NodeId(Bytes& raw);
  opcua::NodeId ExpandedNodeId();  // namespace URI and server index are read and dropped
  opcua::QualifiedName QualifiedName();
  opcua::LocalizedText LocalizedText();
  opcua::ExtensionObject ExtensionObject();
  opcua::Variant Variant();
  opcua::DataValue DataValue();
  void SkipDiagnosticInfo();
  std::span<const uint8_t> Take(std::size_t n);

  // An array length: -1 (null) reads as 0; a length past `max_count`, or one whose elements of at
  // least `min_element_size` bytes each cannot fit in the bytes left, throws.
  std::size_t ArrayLength(std::size_t min_element_size, std::size_t max_count);
  // Reads a whole array, one element at a time, without keeping it.
  void SkipArray(std::size_t min_element_size, const std::function<void()>& element);
  // Strings arrays are read and dropped.
  void SkipStringArray();

 private:
  void Need(std::size_t n) const;
  opcua::NodeId NodeIdBody(uint8_t encoding);
  opcua::Variant VariantAt(int depth);
  opcua::DataValue DataValueAt(int depth);
  void ScalarInto(opcua::Variant& v, BuiltinType t, int depth);
  void SkipDiagnosticInfoAt(int depth);

  std::span<const uint8_t> data_;
  std::size_t pos_ = 0;
};

// 100-nanosecond ticks since 1601-01-01 UTC, as DateTime carries them.
int64_t DateTimeFromUnixMillis(int64_t ms);
int64_t UnixMillisFromDateTime(int64_t ticks);

}  // namespace velmora::opcua
