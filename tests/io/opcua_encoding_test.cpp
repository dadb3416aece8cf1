// Tests of the OPC UA binary encoding: exact bytes; decoding never reads or allocates past its input.
#include "io/opcua_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::opcua {
namespace {

// Runs `f` on a fresh Encoder and returns the bytes it wrote.
Bytes Encoded(const std::function<void(Encoder&)>& f) {
  Encoder e;
  f(e);
  return e.bytes();
}

struct NodeIdCase {
  const char* name;
  NodeId node;
  Bytes bytes;
};

class NodeIdBytes : public ::testing::TestWithParam<NodeIdCase> {};

// Decoding must take back the same id and use up exactly the case's bytes.
TEST_P(NodeIdBytes, EncodesToTheShortestFormAndBack) {
  const NodeIdCase& c = GetParam();
  EXPECT_EQ(Encoded([&](Encoder& e) { e.NodeId(c.node); }), c.bytes);
  Decoder d(c.bytes);
  EXPECT_EQ(d.NodeId(), c.node);
  EXPECT_TRUE(d.AtEnd());
}

NodeId GuidNode() {
  NodeId n;
  n.ns = 2;
  n.kind = NodeId::Kind::Guid;
  n.guid = {0x72962B91, 0xFA75, 0x4AE6, {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63}};
  return n;
}

NodeId OpaqueNode() {
  NodeId n;
  n.ns = 1;
  n.kind = NodeId::Kind::Opaque;
  // The explicit length of 2 keeps the two opaque bytes as they are.
  n.text = std::string("\xDE\xAD", 2);
  return n;
}

// Each case covers one NodeId form, and the encoder must pick the shortest form that holds the id.
INSTANTIATE_TEST_SUITE_P(
    Forms, NodeIdBytes,
    ::testing::Values(
        NodeIdCase{"TwoByte", NodeId::Numeric(0, 72), {0x00, 0x48}},
        NodeIdCase{"FourByte", NodeId::Numeric(5, 1025), {0x01, 0x05, 0x01, 0x04}},
        NodeIdCase{"Numeric", NodeId::Numeric(300, 70000), {0x02, 0x2C, 0x01, 0x70, 0x11, 0x01, 0x00}},
        NodeIdCase{
            "String", NodeId::String(1, "Hot"), {0x03, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 'H', 'o', 't'}},
        NodeIdCase{"Guid",
                   GuidNode(),
                   {0x04, 0x02, 0x00, 0x91, 0x2B, 0x96, 0x72, 0x75, 0xFA, 0xE6, 0x4A, 0x8D, 0x28, 0xB4, 0x04,
                    0xDC, 0x7D, 0xAF, 0x63}},
        NodeIdCase{"Opaque", OpaqueNode(), {0x05, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xDE, 0xAD}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpcUaEncoding, ScalarsAreLittleEndian) {
  EXPECT_EQ(Encoded([](Encoder& e) { e.Double(12.5); }), (Bytes{0, 0, 0, 0, 0, 0, 0x29, 0x40}));
  EXPECT_EQ(Encoded([](Encoder& e) { e.Float(0.25f); }), (Bytes{0, 0, 0x80, 0x3E}));
  EXPECT_EQ(Encoded([](Encoder& e) { e.Int32(-2); }), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  // A null string is written as the length -1.
  EXPECT_EQ(Encoded([](Encoder& e) { e.NullString(); }), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(OpcUaEncoding, DataValueCarriesOnlyWhatItHas) {
  // Only has_value is set, so the mask announces just a value: no status and no timestamps follow.
  DataValue dv;
  dv.has_value = true;
  dv.value = Variant::Of(BuiltinType::Double, 12.5);
  EXPECT_EQ(Encoded([&](Encoder& e) { e.DataValue(dv); }), (Bytes{0x01, 0x0B, 0, 0, 0, 0, 0, 0, 0x29, 0x40}));

  // Value, status, both timestamps with picoseconds: all read, the picoseconds dropped.
  const Bytes full{0x3F, 0x06, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x40, 1, 0, 0, 0,    0,
                   0,    0,    0,    0x05, 0x00, 2,    0,    0,    0,    0,    0, 0, 0, 0x06, 0x00};
  Decoder d(full);
  const DataValue read = d.DataValue();
  EXPECT_TRUE(d.AtEnd());
  EXPECT_EQ(read.value.type, BuiltinType::Int32);
  EXPECT_EQ(std::get<int64_t>(read.value.value), 42);
  EXPECT_EQ(read.status, 0x40900000u);
  EXPECT_EQ(read.source_timestamp, 1);
  EXPECT_EQ(read.server_timestamp, 2);
}

TEST(OpcUaEncoding, ScalarVariantsRoundTrip) {
  // One value for each kind of payload. The round trip checks only the type and which variant
  // alternative comes back, not the value.
  const std::vector<Variant> values{
      Variant::Of(BuiltinType::Boolean, true),
      Variant::Of(BuiltinType::SByte, int64_t{-5}),
      Variant::Of(BuiltinType::UInt16, uint64_t{65535}),
      Variant::Of(BuiltinType::Int64, int64_t{-1} << 40),
      Variant::Of(BuiltinType::Float, 1.5),
      Variant::Of(BuiltinType::String, std::string("Печь")),
      Variant::Of(BuiltinType::LocalizedText, LocalizedText{"ru", "Т"}),
      Variant::Of(BuiltinType::NodeId, NodeId::String(3, "x")),
  };
  for (const Variant& v : values) {
    const Bytes bytes = Encoded([&](Encoder& e) { e.Variant(v); });
    Decoder d(bytes);
    const Variant back = d.Variant();
    EXPECT_TRUE(d.AtEnd());
    EXPECT_EQ(back.type, v.type);
    EXPECT_EQ(back.value.index(), v.value.index());
  }
}

TEST(OpcUaEncoding, ArraysAreReadButOnlyCounted) {
  // Int32 array of 3, with dimensions [3].
  const Bytes bytes{0xC6, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0};
  Decoder d(bytes);
  const Variant v = d.Variant();
  EXPECT_TRUE(d.AtEnd());
  // The elements are read past, and only their count is kept.
  EXPECT_TRUE(v.is_array);
  EXPECT_EQ(v.array_length, 3);
  EXPECT_EQ(v.type, BuiltinType::Int32);
}

TEST(OpcUaEncoding, EveryTruncationThrowsInsteadOfReadingPast) {
  DataValue dv;
  dv.has_value = true;
  dv.value = Variant::Of(BuiltinType::String, std::string("Plant.Flow"));
  dv.status = 0x80340000;
  dv.source_timestamp = 5;
  const Bytes full = Encoded([&](Encoder& e) { e.DataValue(dv); });
  // Every strict prefix, the empty one included, must throw rather than read past the end.
  for (std::size_t n = 0; n < full.size(); ++n) {
    Decoder d(std::span<const uint8_t>(full).first(n));
    EXPECT_THROW(d.DataValue(), DecodeError) << "prefix of " << n << " bytes";
  }
}

struct HostileCase {
  const char* name;
  Bytes bytes;
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// Each case must make Variant throw DecodeError.
TEST_P(HostileInput, IsRefused) {
  Decoder d(GetParam().bytes);
  EXPECT_THROW(d.Variant(), DecodeError);
}

Bytes NestedVariants(int depth) {
  // Each level: an array of one Variant (type 24), ending in a null variant.
  Bytes b;
  // Each level takes five bytes, an array-of-Variant type byte and a length of 1; depth 3 gives 15
  // bytes plus the closing null, 16 in all.
  for (int i = 0; i < depth; ++i) {
    b.push_back(0x80 | 24);
    for (uint8_t x : {1, 0, 0, 0}) b.push_back(x);
  }
  b.push_back(0);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    ::testing::Values(
        // A string claiming 2 GB with 2 bytes behind it.
        HostileCase{"HugeString", {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}},
        HostileCase{"NegativeString", {0x0C, 0xFE, 0xFF, 0xFF, 0xFF}},
        // An array of a billion doubles in 8 bytes: refused before anything is allocated.
        HostileCase{"HugeArray", {0x8B, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0}},
        HostileCase{"NegativeArray", {0x86, 0xFE, 0xFF, 0xFF, 0xFF}}, HostileCase{"UnknownType", {0x1F}},
        HostileCase{"DimensionsOnScalar", {0x46, 1, 0, 0, 0}},
        HostileCase{"ExpandedFlagsInNodeId", {0x11, 0x82, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        HostileCase{"UnknownNodeIdEncoding", {0x11, 0x07, 0x00}},
        HostileCase{"BadExtensionObjectEncoding", {0x16, 0x00, 0x00, 0x03}},
        HostileCase{"NestedTooDeep", NestedVariants(Decoder::kMaxDepth + 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpcUaEncoding, ModerateNestingIsRead) {
  const Bytes b = NestedVariants(3);
  Decoder d(b);
  EXPECT_NO_THROW(d.Variant());
  EXPECT_TRUE(d.AtEnd());
}

TEST(OpcUaEncoding, ExactNodeIdBytesAreKept) {
  // A numeric token in the four-byte form stays four bytes, although it would fit in two.
  const Bytes raw{0x01, 0x00, 0x07, 0x00};
  Decoder d(raw);
  Bytes kept;
  // The overload also stores the exact bytes it read, which lets a session token be sent back in
  // the form the server chose.
  EXPECT_EQ(d.NodeId(kept), NodeId::Numeric(0, 7));
  EXPECT_EQ(kept, raw);
}

TEST(OpcUaEncoding, DateTimeTicksFromUnixTime) {
  // Unix time 0 maps to a fixed tick count. The round trip keeps milliseconds exactly, the
  // trailing 123 included.
  EXPECT_EQ(DateTimeFromUnixMillis(0), 116444736000000000LL);
  EXPECT_EQ(UnixMillisFromDateTime(DateTimeFromUnixMillis(1'700'000'000'123)), 1'700'000'000'123);
}

}  // namespace
}  // namespace velmora::opcua
