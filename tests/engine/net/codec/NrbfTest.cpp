// The payload format: the captured streams in data/nrbf read to their graphs and are rewritten
// byte for byte; the app's payload types round-trip; malformed input ends in NrbfError only.

#include "engine/net/codec/Payload.h"
#include "engine/net/codec/PayloadTypes.h"
#include "engine/net/codec/SerializeUtil.h"
#include "engine/net/nrbf/GraphJson.h"
#include "engine/net/nrbf/NrbfReader.h"
#include "engine/net/nrbf/NrbfWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>

using namespace tumblet::net;
using namespace tumblet::net::nrbf;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Built from the path of this source file, so the working directory does not matter, but the
// source tree has to be present when the test runs.
const std::filesystem::path kVectors = std::filesystem::path(__FILE__).parent_path() / "data" / "nrbf";

// Two digits make one byte, so "0b" gives 0x0B. An odd last digit is dropped by the loop
// condition.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// One data file: the captured stream and the graph it must read to. The ordered JSON type keeps
// the members in the order of the file.
struct Vector {
    std::string name;
    Bytes bytes;
    nlohmann::ordered_json graph;
};

std::vector<Vector> loadVectors() {
    std::vector<Vector> out;
    for (const auto& entry : std::filesystem::directory_iterator(kVectors)) {
        std::ifstream in(entry.path());
        const auto j = nlohmann::ordered_json::parse(in);
        // at() throws on an absent member, so an incomplete data file fails the tests instead of
        // being skipped.
        out.push_back({j.at("name").get<std::string>(), fromHex(j.at("hex").get<std::string>()), j.at("graph")});
    }
    // Directory iteration has no specified order; sorting makes every run go through the vectors
    // alike.
    std::sort(out.begin(), out.end(), [](const Vector& a, const Vector& b) { return a.name < b.name; });
    return out;
}

const std::vector<Vector>& vectors() {
    // Loaded on first use and kept until the program ends, so the references that vec() hands out
    // stay valid.
    static const std::vector<Vector> v = loadVectors();
    return v;
}

const Vector& vec(std::string_view name) {
    for (const Vector& v : vectors())
        if (v.name == name) return v;
    // A mistyped name ends the calling test with this message instead of testing nothing.
    throw std::runtime_error("no vector " + std::string(name));
}

// The default options refuse a method call, and one of the vectors is one. Tests that go over all
// vectors need these options.
ReadOptions inspector() {
    ReadOptions o;
    o.allowMethodCall = true;
    return o;
}

// Throws nothing but NrbfError, whatever the input.
void expectReadFailsCleanly(const Bytes& bytes) {
    // decode runs only if the graph could be read. Reading without error is fine too; an exception
    // of any other type leaves this function and fails the test.
    try {
        readGraph(bytes, inspector());
        SerializeUtil::decode(bytes);
    } catch (const NrbfError&) {}
}

}  // namespace

TEST(NrbfVectors, EveryVectorReadsToItsGraph) {
    // Guards the loops over vectors(): with an empty directory they would pass without checking
    // anything.
    ASSERT_EQ(vectors().size(), 12u);
    for (const Vector& v : vectors()) {
        SCOPED_TRACE(v.name);
        const Graph g = readGraph(v.bytes, inspector());
        // Both sides become plain json, which sorts its keys, so the order of members does not
        // count in the comparison.
        EXPECT_EQ(nlohmann::json(graphToJson(g)), nlohmann::json(v.graph));
    }
}

TEST(NrbfVectors, EveryVectorIsRewrittenByteForByteFromItsGraph) {
    for (const Vector& v : vectors()) {
        SCOPED_TRACE(v.name);
        // The first check starts from the JSON form, which shows that this form keeps everything
        // the writer needs; the second goes from bytes to graph and back.
        EXPECT_EQ(writeGraph(graphFromJson(v.graph)), v.bytes);
        EXPECT_EQ(writeGraph(readGraph(v.bytes, inspector())), v.bytes);
    }
}

TEST(NrbfVectors, PayloadReaderRefusesTheRemotingMethodCall) {
    try {
        // Without inspector() the default options apply, and these are the ones under test.
        readGraph(vec("method_call_sendaddress").bytes);
        FAIL() << "a method call was read as a payload";
    } catch (const NrbfError& e) {
        // The header record takes 17 bytes, a type byte and four 4-byte integers, so offset 17 is
        // the first byte of the record after it.
        EXPECT_EQ(e.offset(), 17u);
        EXPECT_NE(std::string(e.what()).find("method call"), std::string::npos) << e.what();
    }
}

TEST(NrbfVectors, RegisteredVectorsBindToTheirValues) {
    // any_cast throws unless the held type matches exactly, so these lines check the type as well
    // as the value. An array binds to std::vector and a list to List, which are different types.
    EXPECT_EQ(std::any_cast<std::string>(SerializeUtil::decode(vec("string_root_c").bytes)), "c");
    EXPECT_EQ(std::any_cast<std::string>(SerializeUtil::decode(vec("string_root_utf8_nihao").bytes)), "你好");
    EXPECT_EQ(std::any_cast<std::int32_t>(SerializeUtil::decode(vec("boxed_int32_max").bytes)),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(std::any_cast<std::vector<std::int32_t>>(SerializeUtil::decode(vec("int_array_1_to_5").bytes)),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // Only _size items count: the slots past it (capacity 8) are dropped.
    EXPECT_EQ(std::any_cast<List<std::int32_t>>(SerializeUtil::decode(vec("list_int_1_to_5").bytes)),
              (List<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(std::any_cast<List<std::string>>(SerializeUtil::decode(vec("list_string_bob_rob").bytes)),
              (List<std::string>{"Bob", "Rob"}));
    EXPECT_EQ(std::any_cast<std::vector<std::string>>(SerializeUtil::decode(vec("string_array_hello_world").bytes)),
              (std::vector<std::string>{"hello", "world"}));
}

// These streams do read to graphs, as the first vector test shows. The refusal comes from decode,
// which has to turn a class into a C++ value and has no registered type for it.
TEST(NrbfVectors, UnregisteredClassesAreRefused) {
    for (const char* name :
         {"exception_nested_refs", "point_array_classwithid", "tuple_int_string", "tuple6_primitive_members"}) {
        SCOPED_TRACE(name);
        try {
            // The result is dropped because the call must throw; if it returns, FAIL reports it.
            SerializeUtil::decode(vec(name).bytes);
            FAIL() << "an unregistered class was materialised";
        } catch (const NrbfError& e) {
            EXPECT_NE(std::string(e.what()).find("is not registered"), std::string::npos) << e.what();
        }
    }
}

// The whole stream is compared, so record kinds, ids and their order have to agree with the
// capture, not only the values.
TEST(NrbfVectors, SerializerWritesWhatTheCapturedProducerWrote) {
    EXPECT_EQ(SerializeUtil::encode(std::string("c")), vec("string_root_c").bytes);
    EXPECT_EQ(SerializeUtil::encode(std::string("你好")), vec("string_root_utf8_nihao").bytes);
    EXPECT_EQ(SerializeUtil::encode(std::numeric_limits<std::int32_t>::max()), vec("boxed_int32_max").bytes);
    EXPECT_EQ(SerializeUtil::encode(std::vector<std::int32_t>{1, 2, 3, 4, 5}), vec("int_array_1_to_5").bytes);
    EXPECT_EQ(SerializeUtil::encode(std::vector<std::string>{"hello", "world"}), vec("string_array_hello_world").bytes);
}

TEST(NrbfPayloads, EveryRegisteredKindRoundTrips) {
    // The score does not fit in 32 bits, so a narrowed field would show up in the comparison.
    const PlayerInfo bob{7, "Bob", 1.5f, -2.25f, 1234567890123LL, true};
    // The name is two characters but six bytes in UTF-8, which catches a length counted in
    // characters.
    const PlayerInfo rob{8, "罗伯", 0, 3, -1, false};
    const std::vector<std::pair<std::string, std::any>> cases = {
        {"string", std::string("hello")},
        {"empty string", std::string()},
        {"int", std::int32_t{-5}},
        {"long", std::int64_t{-1} << 40},
        {"bool", true},
        {"float", 7.8f},
        {"double", 5.6},
        {"byte", std::uint8_t{200}},
        {"char", char16_t{0x4F60}},
        {"long[]", std::vector<std::int64_t>{1, -2}},
        {"bool[]", std::vector<bool>{true, false, true}},
        {"float[]", std::vector<float>{1.2f, 3.4f}},
        {"double[]", std::vector<double>{}},
        {"byte[]", std::vector<std::uint8_t>{0, 255, 7}},
        {"char[]", std::vector<char16_t>{u'a', u'你'}},
        {"object[]", std::vector<std::any>{std::int32_t{1}, std::string("two"), std::any(), 3.0, bob,
                                           std::vector<std::int32_t>{4}, char16_t{u'x'}}},
        {"List<long>", List<std::int64_t>{9, 8}},
        {"List<string>", List<std::string>{"a", ""}},
        {"List<object>", List<std::any>{std::any(), std::uint8_t{1}}},
        {"List<char>", List<char16_t>{}},
        {"PlayerInfo", bob},
        {"PlayerInfo[]", std::vector<PlayerInfo>{bob, rob}},
        {"List<PlayerInfo>", List<PlayerInfo>{rob, bob, rob}},
    };
    // std::any has no equality operator, so values are compared through their JSON form.
    const PayloadTypes& types = PayloadTypes::defaults();
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        const Bytes bytes = SerializeUtil::encode(value);
        const std::any back = SerializeUtil::decode(bytes);
        // The JSON form alone is not enough: a vector and a List with the same items look alike
        // there, so the type is checked first.
        ASSERT_EQ(back.type(), value.type());
        EXPECT_EQ(types.toJson(back), types.toJson(value));
        // The stream is canonical: reading and rewriting it changes nothing.
        EXPECT_EQ(writeGraph(readGraph(bytes)), bytes);
    }
}

TEST(NrbfVectors, JsonFormKeepsNonFiniteValuesBitForBit) {
    // Three NaNs with different payloads or signs, both infinities and negative zero. JSON has no
    // number for a NaN or an infinity, so the JSON form needs its own way to carry them.
    for (std::uint64_t bits : {0x7fc00000ull, 0x7fffffffull, 0xffc00001ull, 0x7f800000ull, 0xff800000ull, 0x80000000ull}) {
        Primitive p = Primitive::ofSingle(0);
        // The bits are set directly because passing a NaN through a float may change its payload
        // on some platforms. The comparison uses bits as well, since a NaN is not equal to itself.
        p.bits = bits;
        EXPECT_EQ(primitiveFromJson(PrimitiveType::Single, primitiveToJson(p)).bits, bits) << std::hex << bits;
    }
    // The second value is a signalling NaN, the kind most easily altered by a floating-point copy.
    for (std::uint64_t bits : {0x7ff8000000000000ull, 0x7ff0000000000001ull, 0xfff0000000000000ull, 0x8000000000000000ull}) {
        Primitive p = Primitive::ofDouble(0);
        p.bits = bits;
        EXPECT_EQ(primitiveFromJson(PrimitiveType::Double, primitiveToJson(p)).bits, bits) << std::hex << bits;
    }
}

TEST(NrbfPayloads, GameClassesAreLaidOutLikeTheCapturedUserClasses) {
    const PlayerInfo a{1, "a", 0, 0, 0, false};
    // Two objects of one class are needed to see both forms: the first carries the class's member
    // names and types, the second only points back to them.
    const Graph g = readGraph(SerializeUtil::encode(std::vector<PlayerInfo>{a, a}));
    std::vector<std::string> records;
    for (const RecordEntry& r : g.records) records.push_back(describeRecord(g, r));
    // The array holds references 3 and 4, and the objects follow after it. Object 4 takes its
    // layout from object 3 through metadata=3. The two equal names get separate records, 5 and 6:
    // strings are not shared by value.
    const std::vector<std::string> expected = {
        "SerializationHeaderRecord root=1 header=-1",
        "BinaryLibrary id=2",
        "BinaryArray id=1 Single rank=1 lengths=[2]",
        "MemberReference -> 3",
        "MemberReference -> 4",
        "ClassWithMembersAndTypes id=3 Tumblet.PlayerInfo",
        "BinaryObjectString id=5",
        "ClassWithId id=4 metadata=3",
        "BinaryObjectString id=6",
        "MessageEnd",
    };
    EXPECT_EQ(records, expected);
}

TEST(NrbfPayloads, UnregisteredTypesCannotBeEncoded) {
    EXPECT_THROW(SerializeUtil::encode(std::int16_t{1}), NrbfError);
    // Elements of an object array are checked one by one, so an unregistered type cannot slip in
    // through a registered container.
    EXPECT_THROW(SerializeUtil::encode(std::vector<std::any>{std::int16_t{1}}), NrbfError);
    // An empty std::any is a valid null inside an object array, as in the round trip above, but
    // not as the root.
    EXPECT_THROW(SerializeUtil::encode(std::any()), NrbfError);
}

TEST(NrbfMalformed, EveryTruncationOfEveryVectorFailsCleanly) {
    for (const Vector& v : vectors()) {
        SCOPED_TRACE(v.name);
        // n stops one short of the full size, so the longest prefix lacks just the last byte of
        // the stream. Even that has to fail, which means the reader insists on the end record.
        for (std::size_t n = 0; n < v.bytes.size(); ++n) {
            const Bytes cut(v.bytes.begin(), v.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(readGraph(cut, inspector()), NrbfError) << "prefix of " << n << " bytes";
        }
    }
}

TEST(NrbfMalformed, EverySingleByteCorruptionEitherReadsOrFailsCleanly) {
    for (const Vector& v : vectors()) {
        SCOPED_TRACE(v.name);
        for (std::size_t i = 0; i < v.bytes.size(); ++i) {
            // These are edge values for several fields at once. In a string length, 0x7F is the
            // largest single byte and 0x80 says that more follow; as the top byte of a 4-byte
            // integer they give a very large and a very negative number.
            for (std::uint8_t x : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes b = v.bytes;
                // When the byte already had this value the stream is intact and reads normally,
                // which the helper accepts.
                b[i] = x;
                expectReadFailsCleanly(b);
            }
        }
    }
}

namespace {

// The 17-byte header as hex: record type 0, root id 1, header id -1, version 1.0. Streams built on
// it must therefore define an object with id 1.
const char* kHeader = "0001000000ffffffff0100000000000000";

// The message is a fragment that must occur in the error text, so each stream has to fail for its
// own reason and not by some earlier check.
struct BadCase {
    const char* name;
    std::string hex;  // after the header
    const char* message;
};

}  // namespace

TEST(NrbfMalformed, HostileStreamsNameTheFault) {
    // Adjacent literals join into one string and may split in the middle of a byte. In the
    // null-run case the array has 2 slots, a string fills one, and 0d02 then claims 2 nulls where
    // only 1 fits. In the case of the huge array of nulls, five bytes claim 2^31 - 1 entries, so
    // the count must be refused before memory is taken for it.
    const std::vector<BadCase> cases = {
        {"empty input", "", "expected the header record"},
        {"wrong version", "", "expected version 1.0"},
        {"five length bytes with the top bits set", "0601000000ffffffffff01", "below 2^31"},
        {"length above 2^31", "0601000000ffffffff7f", "below 2^31"},
        {"string longer than the input", "06010000000561620b", "found only"},
        {"invalid UTF-8", "060100000002c3280b", "valid UTF-8"},
        {"overlong UTF-8", "060100000002c0af0b", "valid UTF-8"},
        {"huge primitive array", "0f01000000ffffff7f080b", "the input holds fewer"},
        {"huge object array of nulls", "1001000000ffffff7f0effffff7f0b", "larger than this input can hold"},
        {"negative array length", "1001000000ffffffff0b", "0 or more"},
        {"null run past the end",
         "11010000000200000006020000000161"
         "0d020b",
         "null run of 1 to 1"},
        {"dangling reference",
         "1101000000010000000902000000"
         "0b",
         "found id 2"},
        {"reference of the wrong kind",
         "11010000000100000009020000000f020000000000000008"
         "0b",
         "reference to a String value"},
        {"duplicate id",
         "1101000000010000000601000000016"
         "10b",
         "used twice"},
        {"trailing bytes", "060100000001630b00", "end of the input"},
        {"class without member types", "0201000000014301000000017600", "without member types"},
        {"unknown record type", "1301000000", "unknown record type 0x13"},
        {"bad binary type", "040100000001430100000001760908", "binary type 0-7"},
        {"bad primitive type", "04010000000143010000000176001201", "primitive type"},
        {"member count beyond the input", "0401000000014300ffff7f", "member count"},
        {"unknown library", "0501000000014301000000017600080700000001000000", "library read earlier"},
        {"ClassWithId to unknown metadata", "01010000000900000001", "class record read earlier"},
        {"offset array kind", "07010000000301000000", "Single, Jagged or Rectangular"},
        {"Boolean of 2",
         "04010000000143010000000176000102"
         "0b",
         "0 or 1"},
        {"root names no object", "", "root id"},
        {"MemberReference to a negative id",
         "1001000000010000000"
         "9feffffff0b",
         "positive reference id"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases have an empty hex because their fault lies in the header or its absence;
        // their streams are chosen here by name.
        std::string hex = std::string(c.name) == "empty input" ? "" : kHeader + c.hex;
        // Major version 2, followed by a valid string record, so the version is the only fault.
        if (std::string(c.name) == "wrong version") hex = "0001000000ffffffff0200000000000000060100000001630b";
        // The header names root 2, but the only object in the stream has id 1.
        if (std::string(c.name) == "root names no object") hex = "0002000000ffffffff0100000000000000060100000001630b";
        try {
            readGraph(fromHex(hex));
            FAIL() << "read without error";
        } catch (const NrbfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Every error must also tell where in the input it arose.
            EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos) << e.what();
        }
    }
}

namespace {

// A class "N" with one Object member that holds the next level inline, `depth` levels deep.
Bytes nested(int depth) {
    Graph g;
    // All levels share this one class description. It has no library id, which goes with the
    // system class record used for the first level.
    auto meta = std::make_shared<ClassMeta>(ClassMeta{"N", std::nullopt, {"next"}, {BinaryType::Object}, {TypeInfo{}}});
    for (int i = 0; i < depth; ++i) {
        Object o;
        o.kind = Object::Kind::Class;
        // Only the first level writes the member names and types; the later ones refer to them
        // through metadata id 1.
        o.record = i == 0 ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithId;
        // Inline objects get negative ids: 1, then -2, -3 and so on.
        o.id = i == 0 ? 1 : -(i + 1);
        o.metadataId = 1;
        o.meta = meta;
        // Level i points to the id the next pass will assign: for i = 0 this is -2, the id of
        // level 1. The last level holds null and ends the chain.
        o.values = {i + 1 < depth ? Value::inlined(-(i + 2)) : Value::null()};
        g.add(std::move(o));
    }
    return writeGraph(g);
}

}  // namespace

TEST(NrbfMalformed, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // 60 levels must still read and 200 must not, so the reader's depth limit lies between them.
    // Exceeding it gives an ordinary NrbfError instead of a stack overflow.
    EXPECT_NO_THROW(readGraph(nested(60)));
    try {
        readGraph(nested(200));
        FAIL();
    } catch (const NrbfError& e) { EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what(); }
}

TEST(NrbfMalformed, CyclesAndSharedBlowUpsAreRefusedByTheBinder) {
    // object[] 1 holds a reference to itself.
    const Bytes cycle = fromHex(std::string(kHeader) + "10010000000100000009010000000b");
    // Reading succeeds because the graph keeps a reference as an id. Only decode follows it, and
    // without a check it would never finish.
    EXPECT_NO_THROW(readGraph(cycle));
    EXPECT_THROW(SerializeUtil::decode(cycle), NrbfError);

    // 40 object arrays, each holding the next one twice: 2^40 copies if materialised naively.
    std::string hex = kHeader;
    // Array i names array i + 1 twice, and array 40 is empty. An id of at most 40 fits in one
    // byte, so two hex digits and three zero bytes make the 4-byte integer.
    for (int i = 1; i <= 40; ++i) {
        char buf[64];
        if (i < 40)
            std::snprintf(buf, sizeof buf,
                          "10%02x00000002000000"
                          "09%02x000000"
                          "09%02x000000",
                          i, i + 1, i + 1);
        else
            std::snprintf(buf, sizeof buf,
                          "10%02x000000000000"
                          "00",
                          i);
        hex += buf;
    }
    hex += "0b";
    const Bytes bomb = fromHex(hex);
    // The graph stays small: 40 arrays from 768 bytes. The growth starts only when references are
    // expanded into values, where array i would be reached 2^(i - 1) times.
    EXPECT_NO_THROW(readGraph(bomb));
    try {
        // There is no cycle here and the nesting is only 40 deep, so the refusal has to come from
        // a limit on how many values are built.
        SerializeUtil::decode(bomb);
        FAIL();
    } catch (const NrbfError& e) { EXPECT_NE(std::string(e.what()).find("more values than"), std::string::npos) << e.what(); }
}
