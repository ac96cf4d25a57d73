// A record described once is written byte for byte as the encoding rules say, and typed for
// the interface from the same description.
#include "records/record_fields.h"

#include <gtest/gtest.h>

#include "records/typescript_types.h"

namespace vellumark::records {
namespace {

enum class Shade { Light, DarkBlue };

// Whatever isn't Light is named "darkBlue", so a value added to Shade would share that name until
// this function tells it apart.
constexpr std::string_view shade_name(Shade shade) {
  return shade == Shade::Light ? "light" : "darkBlue";
}

// The values are listed by hand, and the declared type follows this order: Light, then DarkBlue,
// gives "light" | "darkBlue".
constexpr auto enum_description(Tag<Shade>) {
  return describe_enum("Shade", shade_name, Shade::Light, Shade::DarkBlue);
}

struct Leaf {
  std::string name;
};
struct Stem {
  std::uint64_t height = 0;
};

// The constant kind has no struct member behind it. It tells the alternatives of Sample's variant
// apart in the JSON, and its declared type is the literal "leaf" rather than string.
constexpr auto record_description(Tag<Leaf>) {
  return describe<Leaf>("Leaf", constant("kind", "leaf"), field("name", &Leaf::name));
}
constexpr auto record_description(Tag<Stem>) {
  return describe<Stem>("Stem", constant("kind", "stem"), field("height", &Stem::height));
}

// Unset optionals come in two forms here: absent_text is written as null, while hidden loses its
// key altogether. The description picks the form, not the C++ type.
struct Sample {
  std::string text;
  std::optional<std::string> absent_text;
  std::string location;
  std::optional<std::string> hidden;
  std::optional<std::string> shown;
  bool flag = false;
  std::uint64_t largest = 0;
  std::int64_t before_1970 = 0;
  std::uint32_t count = 0;
  std::optional<std::uint64_t> absent_number;
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> labels;
  std::vector<Leaf> leaves;
  std::variant<Leaf, Stem> part;
  Shade shade = Shade::Light;
  nlohmann::ordered_json payload;
  TextMap sources;
};

constexpr auto record_description(Tag<Sample>) {
  using S = Sample;
  // Members are written in the order of this list and under the keys given here, so absent_text
  // goes out as absentText. Reordering the list changes the encoded bytes and the declared
  // interface.
  return describe<S>(
      "Sample", constant("contractVersion", 1), field("text", &S::text),
      field("absentText", &S::absent_text), path_field("location", &S::location),
      omitted_when_absent("hidden", &S::hidden), omitted_when_absent("shown", &S::shown),
      field("flag", &S::flag), field("largest", &S::largest), field("before1970", &S::before_1970),
      field("count", &S::count), field("absentNumber", &S::absent_number),
      field("names", &S::names), field("labels", &S::labels), field("leaves", &S::leaves),
      field("part", &S::part), field("shade", &S::shade), field("payload", &S::payload),
      field("sources", &S::sources));
}

Sample sample() {
  Sample s;
  s.text = "a\"b\\c\td\x01 é/";
  s.location = "/repo";
  s.shown = "here";
  // This is 2^64 - 1, which a double can't hold exactly, so passing it through floating point
  // would change its digits.
  s.largest = 18446744073709551615u;
  s.before_1970 = -86400;
  s.count = 4294967295u;
  s.labels = {"x", std::nullopt};
  s.leaves = {{"one"}, {"two"}};
  s.part = Stem{3};
  s.shade = Shade::DarkBlue;
  // ordered_json keeps b ahead of a. A JSON type that sorts its keys would swap them and break the
  // expected text.
  s.payload = nlohmann::ordered_json::parse(R"({"b":[1,"2"],"a":null})");
  s.sources.entries = {{"./z.yml", "on: push\n"}, {"./a.yml", "\""}};  // added order, not sorted
  return s;
}

TEST(RecordFields, WritesEveryMemberInItsOrderCompactly) {
  // The unset hidden leaves nothing between location and shown, whereas the unset absentText is
  // null and the empty names is [].
  EXPECT_EQ(encode(sample()).value(),
            R"({"contractVersion":1,"text":"a\"b\\c\td\u0001 é/","absentText":null,)"
            R"("location":"/repo","shown":"here","flag":false,"largest":18446744073709551615,)"
            R"("before1970":-86400,"count":4294967295,"absentNumber":null,"names":[],)"
            R"("labels":["x",null],"leaves":[{"kind":"leaf","name":"one"},{"kind":"leaf",)"
            R"("name":"two"}],"part":{"kind":"stem","height":3},"shade":"darkBlue",)"
            R"("payload":{"b":[1,"2"],"a":null},)"
            R"("sources":{"./z.yml":"on: push\n","./a.yml":"\""}})");
}

TEST(RecordFields, APathThatIsNotUtf8FailsTheWholeRecord) {
  Sample s = sample();
  // The byte 0xff can't occur in UTF-8. In a path_field it fails the encoding, so no partial
  // record comes back.
  s.location = "/repo/\xff";
  EXPECT_EQ(encode(s).error(), kPathNotUtf8);
  // The path has to be valid again first, or encode would still fail on it and the text rule would
  // go untested.
  s.location = "/repo";
  s.text = "\xff";  // text, unlike a path, is written with the replacement character
  // The 33 bytes are 29 up to and including the quote that opens the text, three for U+FFFD and
  // one for the closing quote.
  EXPECT_EQ(encode(s).value().substr(0, 33), "{\"contractVersion\":1,\"text\":\"\xef\xbf\xbd\"");
}

TEST(RecordFields, TypesTheRecordForTheInterfaceFromTheSameDescription) {
  TypeScriptTypes types;
  // Asking for a type also registers the records and enums it refers to. Sample brings in Leaf
  // through leaves, Stem through part and then Shade, and they are declared in that order.
  EXPECT_EQ(types.type_of<std::vector<Sample>>(), "Sample[]");
  EXPECT_EQ(types.type_of<std::optional<bool>>(), "boolean | null");
  EXPECT_EQ(types.type_of<void>(), "null");
  EXPECT_EQ(types.declarations(),
            "export interface Sample {\n"
            "  contractVersion: number;\n"
            "  text: string;\n"
            "  absentText: string | null;\n"
            "  location: string;\n"
            "  hidden?: string;\n"
            "  shown?: string;\n"
            "  flag: boolean;\n"
            "  largest: number;\n"
            "  before1970: number;\n"
            "  count: number;\n"
            "  absentNumber: number | null;\n"
            "  names: string[];\n"
            "  labels: (string | null)[];\n"
            "  leaves: Leaf[];\n"
            "  part: Leaf | Stem;\n"
            "  shade: Shade;\n"
            "  payload: unknown;\n"
            "  sources: Record<string, string>;\n"
            "}\n"
            "\n"
            "export interface Leaf {\n"
            "  kind: \"leaf\";\n"
            "  name: string;\n"
            "}\n"
            "\n"
            "export interface Stem {\n"
            "  kind: \"stem\";\n"
            "  height: number;\n"
            "}\n"
            "\n"
            "export type Shade = \"light\" | \"darkBlue\";\n");
  // Leaf is reached through both leaves and part, so meeting the same type twice is no conflict.
  EXPECT_TRUE(types.conflict().empty());
}

// Stems of heights `from` down to 1, made as they are written.
struct Countdown {
  using produced_item = Stem;
  std::uint64_t from = 0;
  template <class Visit>
  void for_each_item(Visit&& visit) const {
    // The height is unsigned, so the loop must stop at 0 before the decrement could wrap. From 2
    // it visits 2 and 1; from 0 it visits nothing.
    for (std::uint64_t height = from; height > 0; --height) visit(Stem{height});
  }
};
struct Stalk {
  Countdown stems;
};
// A plain field is enough for a produced list: the element type comes from produced_item, which
// gives Stem[].
constexpr auto record_description(Tag<Stalk>) {
  return describe<Stalk>("Stalk", field("stems", &Stalk::stems));
}

TEST(RecordFields, AProducedListIsWrittenAndTypedAsTheListItMakes) {
  EXPECT_EQ(encode(Stalk{{2}}).value(),
            R"({"stems":[{"kind":"stem","height":2},{"kind":"stem","height":1}]})");
  EXPECT_EQ(encode(Stalk{}).value(), R"({"stems":[]})");
  TypeScriptTypes types;
  EXPECT_EQ(types.type_of<Stalk>(), "Stalk");
  EXPECT_EQ(types.declarations(),
            "export interface Stalk {\n"
            "  stems: Stem[];\n"
            "}\n"
            "\n"
            "export interface Stem {\n"
            "  kind: \"stem\";\n"
            "  height: number;\n"
            "}\n");
}

// One struct written inline twice, under the keys each place gives it.
struct Mark {
  std::string who;
  std::int64_t when = 0;
};
// The keys are parameters because each use of Mark needs its own, so this can't be a
// record_description overload, which takes just the tag.
constexpr auto mark_description(std::string_view who_key, std::string_view when_key) {
  return describe<Mark>("Mark", field(who_key, &Mark::who), field(when_key, &Mark::when));
}
struct Entry {
  std::string id;
  Mark made;
  Mark checked;
  bool kept = false;
};
constexpr auto record_description(Tag<Entry>) {
  // Each Mark is flattened where it stands in the list, between id and kept. The two key pairs
  // must differ, as all the members end up in one object.
  return describe<Entry>("Entry", field("id", &Entry::id),
                         inline_fields(&Entry::made, mark_description("maker", "madeAt")),
                         inline_fields(&Entry::checked, mark_description("checker", "checkedAt")),
                         field("kept", &Entry::kept));
}

TEST(RecordFields, AnInlineRecordIsWrittenAndTypedAsMembersOfTheEnclosingOne) {
  EXPECT_EQ(encode(Entry{"e", {"Ann", -3}, {"Bo", 7}, true}).value(),
            R"({"id":"e","maker":"Ann","madeAt":-3,"checker":"Bo","checkedAt":7,"kept":true})");
  TypeScriptTypes types;
  EXPECT_EQ(types.type_of<Entry>(), "Entry");
  // No Mark interface is declared, because an inline record adds its members without being
  // referred to by name.
  EXPECT_EQ(types.declarations(),
            "export interface Entry {\n"
            "  id: string;\n"
            "  maker: string;\n"
            "  madeAt: number;\n"
            "  checker: string;\n"
            "  checkedAt: number;\n"
            "  kept: boolean;\n"
            "}\n");
}

struct OtherLeaf {
  int size = 0;
};
// Described under the name Leaf on purpose, so that it clashes with the other struct of that name.
constexpr auto record_description(Tag<OtherLeaf>) {
  return describe<OtherLeaf>("Leaf", field("size", &OtherLeaf::size));
}

TEST(RecordFields, TwoRecordsOfOneNameAreAConflict) {
  TypeScriptTypes types;
  // The returned names don't matter here; the calls are made to register both types.
  types.type_of<Leaf>();
  types.type_of<OtherLeaf>();
  EXPECT_EQ(types.conflict(), "two records are named Leaf");
}

}  // namespace
}  // namespace vellumark::records
