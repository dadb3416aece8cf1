// Text forms the OPC UA client works with: server names, NodeId texts, values as text and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/opcua_types.h"

namespace velmora::opcua {

// A server name "opc.tcp://host[:port][/path][?ns=N]". `url` is the name without its query, as it is
// sent to the server; `default_ns` is the namespace of bare item IDs (1 unless the query gives one).
struct EndpointAddress {
  std::string url;
  std::string host;  // without the brackets of an IPv6 literal
  uint16_t port = 4840;
  std::string path;
  uint16_t default_ns = 1;
};

// False with a reason in `error` when the name is not such a URL.
bool ParseEndpointAddress(std::string_view name, EndpointAddress& out, std::string& error);

// A text a server (or its certificate) supplied, fit for a message: control characters replaced by
// "�", and cut to kServerTextLength characters ending in "…".
inline constexpr std::size_t kServerTextLength = 200;
std::string ServerText(std::string_view text);

// An item ID as a NodeId: "ns=N;i=123", "ns=N;s=Text", "ns=N;g=8-4-4-4-12 hex", "ns=N;b=base64";
// without "ns=N;" these forms are in namespace 0, as OPC UA writes them. Any other text is a string
// id in `default_ns`, taken exactly as it stands. False with a reason when the text is empty or a
// prefixed form does not parse.
bool ParseNodeIdText(std::string_view text, uint16_t default_ns, NodeId& out, std::string& error);
std::string NodeIdText(const NodeId& node);

// An item ID "nsu=URI;i=123" (or ";s=", ";g=", ";b="): the namespace URI ("%3B" stands for ";" and
// "%25" for "%") and the identifier part. False when the text does not start with "nsu=".
bool SplitNamespaceUri(std::string_view text, std::string& uri, std::string_view& identifier);

// An item ID in any of the forms above, "nsu=" ones resolved through the server's NamespaceArray.
// False with a reason (an unknown URI names itself) when it does not parse or resolve.
bool ResolveNodeIdText(std::string_view text, uint16_t default_ns, const std::vector<std::string>& namespaces,
                       NodeId& out, std::string& error);

// The value as the access layer carries it: booleans "1"/"0", integers in decimal, reals with "," as
// the decimal mark (Float in its shortest form, Double with up to 15 significant digits), strings as
// they are (UTF-8), DateTime in the system's date-time form. False for arrays and for types that have
// no text form here (structures, byte strings, nested values).
bool ValueToText(const Variant& value, std::string& text);

// The value a text stands for in exactly the built-in type `type`: reals accept "," or "." and an
// exponent; integers accept the same forms, rounded half away from zero, within the type's range;
// booleans accept true/false or a number (0 is false). The status says why a text did not convert
// (BadTypeMismatch, or BadOutOfRange for a number beyond the type).
StatusCode TextToValue(std::string_view text, BuiltinType type, Variant& out);

// The built-in type that holds values of a node with DataType `data_type`: the built-in types
// themselves, their well-known subtypes (Duration, UtcTime, enumerations, ...); for abstract or
// server-defined types, the type of the node's current value (`value_type`). Null when unknown.
BuiltinType BuiltinTypeOfDataType(const NodeId& data_type, BuiltinType value_type);

// The variant type (VT_*) an OPC DA server would report as the canonical type of such an item.
uint16_t CanonicalVarType(BuiltinType type);

// What one Read result gives an item: the read's own status (Good unless the read did not happen),
// the value as text and its OPC quality word. A value that cannot be used (no value, NaN, infinite)
// reads with Bad quality; one without a text form fails with BadTypeMismatch.
struct ItemValue {
  StatusCode status = 0;
  std::string text;
  uint16_t quality = 0;
};
ItemValue ItemValueOf(const DataValue& dv);

}  // namespace velmora::opcua
