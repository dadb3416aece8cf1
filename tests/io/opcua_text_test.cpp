// Tests of the OPC UA text forms: server names, NodeId texts, values to text and back, quality words.
#include "io/opcua_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "io/opcua_encoding.h"
#include "io/opcua_status.h"

namespace velmora::opcua {
namespace {

// One endpoint text, whether it must parse, and the host, port, path, default namespace and URL it
// must give.
struct AddressCase {
  const char* name;
  bool ok;
  const char* host;
  uint16_t port;
  const char* path;
  uint16_t ns;
  const char* url;
};

// Without a port 4840 is used, without "?ns=" the default namespace is 1, and the URL keeps
// neither the query nor the IPv6 brackets that the host loses.
TEST(OpcUaText, ServerNames) {
  const AddressCase cases[] = {
      {"opc.tcp://127.0.0.1:4841", true, "127.0.0.1", 4841, "", 1, "opc.tcp://127.0.0.1:4841"},
      {"opc.tcp://plant:48010/UA/Server?ns=3", true, "plant", 48010, "/UA/Server", 3,
       "opc.tcp://plant:48010/UA/Server"},
      {"opc.tcp://plant", true, "plant", 4840, "", 1, "opc.tcp://plant"},
      {"opc.tcp://[::1]:4842/x", true, "::1", 4842, "/x", 1, "opc.tcp://[::1]:4842/x"},
      {"opc.tcp://host:4840?ns=0", true, "host", 4840, "", 0, "opc.tcp://host:4840"},
      {"sim:plant", false, "", 0, "", 0, ""},
      {"opc.tcp://:4840", false, "", 0, "", 0, ""},
      {"opc.tcp://host:", false, "", 0, "", 0, ""},
      {"opc.tcp://host:0", false, "", 0, "", 0, ""},
      {"opc.tcp://host:65536", false, "", 0, "", 0, ""},
      {"opc.tcp://host:48x0", false, "", 0, "", 0, ""},
      {"opc.tcp://host:4840?ns=70000", false, "", 0, "", 0, ""},
      {"opc.tcp://host:4840?timeout=5", false, "", 0, "", 0, ""},
      {"opc.tcp://[::1", false, "", 0, "", 0, ""},
  };
  // A failed parse must still explain itself in error.
  for (const AddressCase& c : cases) {
    EndpointAddress a;
    std::string error;
    ASSERT_EQ(ParseEndpointAddress(c.name, a, error), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(a.host, c.host) << c.name;
    EXPECT_EQ(a.port, c.port) << c.name;
    EXPECT_EQ(a.path, c.path) << c.name;
    EXPECT_EQ(a.default_ns, c.ns) << c.name;
    EXPECT_EQ(a.url, c.url) << c.name;
  }
}

// Parsed with 5 as the default namespace, then printed back through NodeIdText.
TEST(OpcUaText, NodeIdTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;  // NodeIdText of the result
  } const cases[] = {
      {"ns=2;s=Boiler.Temp", true, "ns=2;s=Boiler.Temp"},
      {"ns=1;i=2001", true, "ns=1;i=2001"},
      {"i=2258", true, "i=2258"},  // without ns=, OPC UA's namespace 0
      {"s=Plant.Flow", true, "s=Plant.Flow"},
      {"ns=3;g=72962b91-fa75-4ae6-8d28-b404dc7daf63", true, "ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63"},
      {"ns=3;g={72962B91-FA75-4AE6-8D28-B404DC7DAF63}", true, "ns=3;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63"},
      {"ns=1;b=3q2+7w==", true, "ns=1;b=3q2+7w=="},
      {"ns=1;s=a;b=c", true, "ns=1;s=a;b=c"},     // everything after s= is the name
      {"Plant.Flow", true, "ns=5;s=Plant.Flow"},  // bare: a string in the default namespace
      {"FIC101.PV;1", true, "ns=5;s=FIC101.PV;1"},
      {" spaced ", true, "ns=5;s= spaced "},
      {"", false, ""},
      {"ns=;s=x", false, ""},
      {"ns=70000;s=x", false, ""},
      {"ns=1", false, ""},
      {"ns=1;x=5", false, ""},
      {"ns=1;Flow", false, ""},
      {"i=", false, ""},
      {"i=12a", false, ""},
      {"i=4294967296", false, ""},
      {"s=", false, ""},
      {"g=1234", false, ""},
      {"g=72962b91-fa75-4ae6-8d28-b404dc7daf6", false, ""},
      {"b=!!!", false, ""},
  };
  for (const Case& c : cases) {
    NodeId n;
    std::string error;
    // The canonical form drops "ns=0", writes GUIDs in upper case without braces, and makes bare
    // text a string in namespace 5.
    ASSERT_EQ(ParseNodeIdText(c.text, 5, n, error), c.ok) << "'" << c.text << "': " << error;
    if (c.ok)
      EXPECT_EQ(NodeIdText(n), c.canonical) << c.text;
    else
      EXPECT_FALSE(error.empty()) << c.text;
  }
}

struct ToTextCase {
  const char* name;
  Variant value;
  const char* text;
};

// Numbers use a decimal comma and up to 15 significant digits (1/3 shows fifteen threes), with an
// E exponent for very large or small values; -0 prints as 0.
TEST(OpcUaText, ValuesAsTheAccessLayerCarriesThem) {
  const ToTextCase cases[] = {
      {"true", Variant::Of(BuiltinType::Boolean, true), "1"},
      {"false", Variant::Of(BuiltinType::Boolean, false), "0"},
      {"int32", Variant::Of(BuiltinType::Int32, int64_t{-42}), "-42"},
      {"uint16", Variant::Of(BuiltinType::UInt16, uint64_t{1500}), "1500"},
      {"uint64", Variant::Of(BuiltinType::UInt64, uint64_t{18446744073709551615ull}), "18446744073709551615"},
      {"double", Variant::Of(BuiltinType::Double, 12.5), "12,5"},
      {"double15", Variant::Of(BuiltinType::Double, 1.0 / 3), "0,333333333333333"},
      {"doubleBig", Variant::Of(BuiltinType::Double, 1e20), "1E20"},
      {"doubleSmall", Variant::Of(BuiltinType::Double, -1.5e-7), "-1,5E-7"},
      {"negativeZero", Variant::Of(BuiltinType::Double, -0.0), "0"},
      {"floatShortest", Variant::Of(BuiltinType::Float, static_cast<double>(0.1f)), "0,1"},
      {"string", Variant::Of(BuiltinType::String, std::string("Печь 1")), "Печь 1"},
      {"localized", Variant::Of(BuiltinType::LocalizedText, LocalizedText{"ru", "Да"}), "Да"},
  };
  for (const ToTextCase& c : cases) {
    std::string text;
    ASSERT_TRUE(ValueToText(c.value, text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  // An array or a ByteString has no text form, so ValueToText refuses it.
  std::string text;
  Variant array = Variant::Of(BuiltinType::Double, std::monostate{});
  array.is_array = true;
  EXPECT_FALSE(ValueToText(array, text));
  EXPECT_FALSE(ValueToText(Variant::Of(BuiltinType::ByteString, std::string("x")), text));
}

TEST(OpcUaText, DateTimeTextRoundTrips) {
  // DateTimeFromUnixMillis turns Unix milliseconds into the DateTime ticks the Variant carries.
  const int64_t ticks = DateTimeFromUnixMillis(1'765'000'000'000);
  std::string text;
  ASSERT_TRUE(ValueToText(Variant::Of(BuiltinType::DateTime, ticks), text));
  Variant back;
  ASSERT_EQ(TextToValue(text, BuiltinType::DateTime, back), kGood) << text;
  EXPECT_EQ(std::get<int64_t>(back.value), ticks);
  // An impossible date or trailing characters fail with kBadTypeMismatch instead of being
  // adjusted.
  EXPECT_EQ(TextToValue("31.02.2026 1:00:00", BuiltinType::DateTime, back), kBadTypeMismatch);
  EXPECT_EQ(TextToValue("12.12.2026 9:05:07x", BuiltinType::DateTime, back), kBadTypeMismatch);
}

struct FromTextCase {
  const char* text;
  BuiltinType type;
  StatusCode status;
  Variant expected;
};

// Either decimal mark is accepted, with spaces trimmed and exponents allowed; integer types round
// half away from zero, so "12,5" gives 13 and "-12,5" gives -13.
TEST(OpcUaText, TextsBecomeExactlyTheNodesType) {
  const FromTextCase cases[] = {
      {"12,5", BuiltinType::Double, kGood, Variant::Of(BuiltinType::Double, 12.5)},
      {"12.5", BuiltinType::Double, kGood, Variant::Of(BuiltinType::Double, 12.5)},
      {" -1,235E05 ", BuiltinType::Double, kGood, Variant::Of(BuiltinType::Double, -123500.0)},
      {"1E04", BuiltinType::Double, kGood, Variant::Of(BuiltinType::Double, 10000.0)},
      {"0,1", BuiltinType::Float, kGood, Variant::Of(BuiltinType::Float, static_cast<double>(0.1f))},
      {"1e39", BuiltinType::Float, kBadOutOfRange, {}},
      {"1e400", BuiltinType::Double, kBadOutOfRange, {}},
      {"abc", BuiltinType::Double, kBadTypeMismatch, {}},
      {"", BuiltinType::Double, kBadTypeMismatch, {}},
      {"1,2,3", BuiltinType::Double, kBadTypeMismatch, {}},
      {"nan", BuiltinType::Double, kBadTypeMismatch, {}},
      {"inf", BuiltinType::Double, kBadTypeMismatch, {}},
      {"0x10", BuiltinType::Double, kBadTypeMismatch, {}},
      {"12", BuiltinType::Int32, kGood, Variant::Of(BuiltinType::Int32, int64_t{12})},
      {"12,5", BuiltinType::Int32, kGood,
       Variant::Of(BuiltinType::Int32, int64_t{13})},  // half away from zero
      {"-12,5", BuiltinType::Int32, kGood, Variant::Of(BuiltinType::Int32, int64_t{-13})},
      {"1E04", BuiltinType::Int32, kGood, Variant::Of(BuiltinType::Int32, int64_t{10000})},
      {"2147483648", BuiltinType::Int32, kBadOutOfRange, {}},
      {"-1", BuiltinType::UInt16, kBadOutOfRange, {}},
      {"65535", BuiltinType::UInt16, kGood, Variant::Of(BuiltinType::UInt16, uint64_t{65535})},
      {"65536", BuiltinType::UInt16, kBadOutOfRange, {}},
      {"9223372036854775807", BuiltinType::Int64, kGood,
       Variant::Of(BuiltinType::Int64, std::numeric_limits<int64_t>::max())},
      {"18446744073709551615", BuiltinType::UInt64, kGood,
       Variant::Of(BuiltinType::UInt64, std::numeric_limits<uint64_t>::max())},
      {"9,2E18", BuiltinType::Int64, kGood, Variant::Of(BuiltinType::Int64, int64_t{9200000000000000000})},
      {"9,3E18", BuiltinType::Int64, kBadOutOfRange, {}},
      {"x1", BuiltinType::Int32, kBadTypeMismatch, {}},
      {"True", BuiltinType::Boolean, kGood, Variant::Of(BuiltinType::Boolean, true)},
      {"false", BuiltinType::Boolean, kGood, Variant::Of(BuiltinType::Boolean, false)},
      {"1", BuiltinType::Boolean, kGood, Variant::Of(BuiltinType::Boolean, true)},
      {"0", BuiltinType::Boolean, kGood, Variant::Of(BuiltinType::Boolean, false)},
      {"-1", BuiltinType::Boolean, kGood, Variant::Of(BuiltinType::Boolean, true)},
      {"yes", BuiltinType::Boolean, kBadTypeMismatch, {}},
      {"Печь 2", BuiltinType::String, kGood, Variant::Of(BuiltinType::String, std::string("Печь 2"))},
      {"", BuiltinType::String, kGood, Variant::Of(BuiltinType::String, std::string())},
      {"1", BuiltinType::ByteString, kBadTypeMismatch, {}},
      {"1", BuiltinType::Null, kBadTypeMismatch, {}},
  };
  for (const FromTextCase& c : cases) {
    Variant v;
    const StatusCode s = TextToValue(c.text, c.type, v);
    ASSERT_EQ(s, c.status) << "'" << c.text << "' as type " << static_cast<int>(c.type) << ": "
                           << StatusText(s);
    // Only good conversions have a value to compare.
    if (s != kGood) continue;
    EXPECT_EQ(v.type, c.type) << c.text;
    EXPECT_EQ(v.value, c.expected.value) << c.text;
  }
}

TEST(OpcUaText, DataTypesToBuiltinTypes) {
  // A concrete type's id gives its builtin type whatever the fallback; for abstract or
  // server-defined ids the second argument, the type the node holds now, comes back.
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 11), BuiltinType::Null), BuiltinType::Double);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 5), BuiltinType::Int32), BuiltinType::UInt16);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 290), BuiltinType::Null), BuiltinType::Double);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 294), BuiltinType::Null), BuiltinType::DateTime);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 29), BuiltinType::Null), BuiltinType::Int32);
  // Abstract and server-defined types: the type the node holds now, or unknown.
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 26), BuiltinType::Float), BuiltinType::Float);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(0, 24), BuiltinType::Null), BuiltinType::Null);
  EXPECT_EQ(BuiltinTypeOfDataType(NodeId::Numeric(2, 3001), BuiltinType::Int32), BuiltinType::Int32);
  // Each builtin type maps to the access layer's type code given here.
  EXPECT_EQ(CanonicalVarType(BuiltinType::Double), 5);
  EXPECT_EQ(CanonicalVarType(BuiltinType::Int32), 3);
  EXPECT_EQ(CanonicalVarType(BuiltinType::Boolean), 11);
  EXPECT_EQ(CanonicalVarType(BuiltinType::String), 8);
}

// Good maps to 0xC0 and uncertain to 0x40, while bad gives 0x00 or a code for its sub-status; the
// status's 0x300 limit bits become the low two bits, so kGood | 0x100 gives 0xC1.
TEST(OpcUaText, QualityWords) {
  const struct {
    StatusCode status;
    uint16_t quality;
  } cases[] = {
      {kGood, 0xC0},
      {kGoodLocalOverride, 0xD8},
      {kGood | 0x100, 0xC1},  // low limit
      {kUncertain, 0x40},
      {kUncertainLastUsableValue, 0x44},
      {kUncertainNoCommunicationLastUsableValue, 0x44},
      {kUncertainSensorNotAccurate | 0x200, 0x52},  // high limit
      {kUncertainEngineeringUnitsExceeded, 0x54},
      {kUncertainSubNormal, 0x58},
      {0x40A40000, 0x40},  // another uncertain code
      {kBad, 0x00},
      {kBadConfigurationError, 0x04},
      {kBadNotConnected, 0x08},
      {kBadDeviceFailure, 0x0C},
      {kBadSensorFailure, 0x10},
      {kBadNoCommunication, 0x18},
      {kBadOutOfService | 0x300, 0x1F},  // constant
      {kBadWaitingForInitialData, 0x20},
      {kBadTypeMismatch, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(QualityOfStatus(c.status), c.quality) << StatusText(c.status);
}

// ItemValueOf's status tells whether the read itself worked; the value's own quality goes into
// quality.
TEST(OpcUaText, ReadResultsToItemValues) {
  DataValue good;
  good.has_value = true;
  good.value = Variant::Of(BuiltinType::Double, 7.5);
  ItemValue v = ItemValueOf(good);
  EXPECT_EQ(v.status, kGood);
  EXPECT_EQ(v.text, "7,5");
  EXPECT_EQ(v.quality, 0xC0);

  DataValue stale = good;
  stale.status = kUncertainLastUsableValue;
  v = ItemValueOf(stale);
  EXPECT_EQ(v.status, kGood);  // read, but not Good: the station drops it
  EXPECT_EQ(v.text, "7,5");
  EXPECT_EQ(v.quality, 0x44);

  DataValue unknown;
  unknown.status = kBadNodeIdUnknown;
  EXPECT_EQ(ItemValueOf(unknown).status, kBadNodeIdUnknown);  // the read itself failed

  // A default DataValue has a Good status but no value, so its quality is 0x00.
  DataValue empty;  // Good status but no value: nothing usable
  v = ItemValueOf(empty);
  EXPECT_EQ(v.status, kGood);
  EXPECT_EQ(v.quality, 0x00);

  DataValue nan = good;
  nan.value = Variant::Of(BuiltinType::Double, std::nan(""));
  EXPECT_EQ(ItemValueOf(nan).quality, 0x00);  // "NaN" would read as 0

  DataValue array = good;
  array.value.is_array = true;
  // An array value cannot become one text, so the item gets kBadTypeMismatch.
  EXPECT_EQ(ItemValueOf(array).status, kBadTypeMismatch);
}

TEST(OpcUaText, StatusNames) {
  // Known codes print their name and hex value; unknown ones fall back to the severity word "Bad".
  EXPECT_EQ(StatusText(kBadNodeIdUnknown), "BadNodeIdUnknown (0x80340000)");
  EXPECT_EQ(StatusText(0x80EE0000), "Bad (0x80EE0000)");
}

// Index 0 holds the standard namespace, and bare text resolves to namespace 1, the default passed
// below.
TEST(OpcUaText, NamespaceUrisResolveThroughTheServersArray) {
  const std::vector<std::string> namespaces{"http://opcfoundation.org/UA/", "urn:plant:a;b", "urn:plant:x"};
  const struct {
    const char* text;
    bool ok;
    const char* node_or_error;
  } cases[] = {
      {"nsu=urn:plant:x;s=Flow", true, "ns=2;s=Flow"},
      {"nsu=urn:plant:x;i=2001", true, "ns=2;i=2001"},
      {"nsu=urn:plant:a%3Bb;s=A;s=B", true, "ns=1;s=A;s=B"},
      {"nsu=http://opcfoundation.org/UA/;i=2255", true, "i=2255"},
      {"ns=2;s=Flow", true, "ns=2;s=Flow"},
      {"Flow", true, "ns=1;s=Flow"},
      {"nsu=urn:nowhere;s=Flow", false, "the server has no namespace \"urn:nowhere\""},
      {"nsu=urn:plant:x", false, "\"nsu=\" needs a namespace URI"},
      {"nsu=;s=Flow", false, "\"nsu=\" needs a namespace URI"},
      {"nsu=urn:plant:x;i=x", false, "\"i=\" needs a number"},
  };
  for (const auto& c : cases) {
    NodeId node;
    std::string error;
    EXPECT_EQ(ResolveNodeIdText(c.text, 1, namespaces, node, error), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(NodeIdText(node), c.node_or_error) << c.text;
    else
      EXPECT_EQ(error.rfind(c.node_or_error, 0), 0u) << c.text << ": " << error;
  }
}

}  // namespace
}  // namespace velmora::opcua
