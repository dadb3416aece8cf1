// OPC UA built-in types as the client holds them: NodeId, Variant, DataValue and their parts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace velmora::opcua {

using Bytes = std::vector<uint8_t>;
using StatusCode = uint32_t;

// Built-in type ids, as they appear in a Variant's encoding byte and as ns=0 DataType ids.
enum class BuiltinType : uint8_t {
  Null = 0,
  Boolean = 1,
  SByte = 2,
  Byte = 3,
  Int16 = 4,
  UInt16 = 5,
  Int32 = 6,
  UInt32 = 7,
  Int64 = 8,
  UInt64 = 9,
  Float = 10,
  Double = 11,
  String = 12,
  DateTime = 13,
  Guid = 14,
  ByteString = 15,
  XmlElement = 16,
  NodeId = 17,
  ExpandedNodeId = 18,
  StatusCode = 19,
  QualifiedName = 20,
  LocalizedText = 21,
  ExtensionObject = 22,
  DataValue = 23,
  Variant = 24,
  DiagnosticInfo = 25,
};
inline constexpr int kMaxBuiltinType = 25;

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  friend bool operator==(const Guid&, const Guid&) = default;
};

struct NodeId {
  enum class Kind : uint8_t { Numeric, String, Guid, Opaque };
  uint16_t ns = 0;
  Kind kind = Kind::Numeric;
  uint32_t numeric = 0;  // Numeric
  std::string text;      // String (UTF-8) or Opaque (bytes)
  Guid guid;             // Guid

  static NodeId Numeric(uint16_t ns, uint32_t id) {
    NodeId n;
    n.ns = ns;
    n.numeric = id;
    return n;
  }
  static NodeId String(uint16_t ns, std::string id) {
    NodeId n;
    n.ns = ns;
    n.kind = Kind::String;
    n.text = std::move(id);
    return n;
  }
  bool IsNull() const { return ns == 0 && kind == Kind::Numeric && numeric == 0; }
  friend bool operator==(const NodeId&, const NodeId&) = default;
};

struct QualifiedName {
  uint16_t ns = 0;
  std::string name;
  friend bool operator==(const QualifiedName&, const QualifiedName&) = default;
};

struct LocalizedText {
  std::string locale;
  std::string text;
  friend bool operator==(const LocalizedText&, const LocalizedText&) = default;
};

// A structure the client does not decode: its type and its encoded body.
struct ExtensionObject {
  NodeId type_id;
  uint8_t encoding = 0;  // 0 no body, 1 binary, 2 XML
  std::string body;
  friend bool operator==(const ExtensionObject&, const ExtensionObject&) = default;
};

// One value of any built-in type. Scalars keep their value; arrays (which a plant tag of this system
// never carries) keep only their length, so a hostile array costs no memory beyond the message.
struct Variant {
  BuiltinType type = BuiltinType::Null;
  bool is_array = false;
  int32_t array_length = 0;
  std::vector<std::string> strings;  // the elements of a String array (a server's NamespaceArray)
  // Boolean: bool; signed integers and DateTime: int64_t; unsigned integers and StatusCode: uint64_t;
  // Float and Double: double; String, ByteString, XmlElement: std::string; and the named structures.
  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Guid, NodeId, QualifiedName,
               LocalizedText, ExtensionObject>
      value;

  static Variant Of(BuiltinType t, decltype(value) v) {
    Variant r;
    r.type = t;
    r.value = std::move(v);
    return r;
  }
};

struct DataValue {
  bool has_value = false;
  Variant value;
  StatusCode status = 0;  // Good when the server leaves it out
  int64_t source_timestamp = 0;
  int64_t server_timestamp = 0;
};

}  // namespace velmora::opcua
