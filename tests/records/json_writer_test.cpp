/*
 * Checks the text a streaming JSON writer produces in its compact and pretty styles. Calls arrive
 * in document order, with containers opened and closed by the caller and a key given before each
 * member's value; the writer adds commas, colons and indentation itself. A path that is not UTF-8
 * makes the whole text fail, which surfaces when the writer is finished. Some tests feed output
 * back in, as a string value or by way of the parser, to check that the pieces fit together.
 */
#include "records/json_writer.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "records/json_text.h"

namespace vellumark::records {
namespace {

// Finishing moves from the writer, so it must not be used afterwards. On failure the error is
// reported and an empty text returned, which lets the caller's comparison run and fail too.
std::string finished(JsonWriter& writer) {
  auto text = std::move(writer).finish();
  EXPECT_TRUE(text.has_value()) << text.error();
  return text.value_or("");
}

std::string written_string(std::string_view value) {
  JsonWriter writer;
  writer.string(value);
  return finished(writer);
}

TEST(JsonWriterTest, EscapesStringsAsTheRecordsNeed) {
  struct Case {
    std::string value;
    std::string json;
  };
  for (const Case& c : {
           Case{"", R"("")"},
           Case{"plain text", R"("plain text")"},
           Case{"say \"hi\"", R"("say \"hi\"")"},
           Case{"back\\slash", R"("back\\slash")"},
           Case{"a\tb", R"("a\tb")"},
           Case{"\b\f\n\r", R"("\b\f\n\r")"},
           Case{"\x01", R"("\u0001")"},
           Case{"\x1f", R"("\u001f")"},
           Case{std::string("\0", 1), R"("\u0000")"},
           Case{"caf\xc3\xa9", "\"caf\xc3\xa9\""},
           Case{"a/b", R"("a/b")"},
           Case{"\x7f", "\"\x7f\""},
           Case{"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
           Case{"Fix \"quote\" \\ tab\t\x01 caf\xc3\xa9 / done",
                "\"Fix \\\"quote\\\" \\\\ tab\\t\\u0001 caf\xc3\xa9 / done\""},
       }) {
    EXPECT_EQ(written_string(c.value), c.json);
  }
}

TEST(JsonWriterTest, WritesInvalidUtf8TextAsReplacementCharacters) {
  // The literal is split because `\xffb` would be read as one hex escape. The single bad byte
  // becomes U+FFFD, the bytes EF BF BD, so ordinary text is repaired where a path would fail.
  EXPECT_EQ(written_string("a\xff"
                           "b"),
            "\"a\xef\xbf\xbd"
            "b\"");
}

TEST(JsonWriterTest, WritesNumbersInTheirPlainForms) {
  JsonWriter writer;
  writer.begin_array();
  writer.u64(0);
  writer.u64(std::numeric_limits<std::uint64_t>::max());
  writer.i64(-86400);
  writer.i64(std::numeric_limits<std::int64_t>::min());
  writer.i64(7);
  // A whole double keeps its `.0`, so it reads back as a double and not as an integer.
  writer.f64(2.0);
  writer.f64(1.5e-7);
  writer.end_array();
  EXPECT_EQ(finished(writer), "[0,18446744073709551615,-86400,-9223372036854775808,7,2.0,1.5e-7]");
}

TEST(JsonWriterTest, WritesACompactRecordWithEveryMember) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("contractVersion");
  writer.u64(1);
  writer.key("upstream");
  // An absent optional is written as null and its key stays, so a reader finds every member.
  writer.optional_string(std::optional<std::string>());
  writer.key("branch");
  writer.optional_string(std::optional<std::string>("main"));
  writer.key("staged");
  // A present `false` must stay `false`; only an absent value may become null.
  writer.optional_boolean(false);
  writer.key("entries");
  writer.begin_array();
  writer.end_array();
  writer.key("subject");
  writer.string("");
  writer.key("image");
  // Bytes become an array of unsigned numbers: 0x89 is 137, and `P`, `N`, `G` are 80, 78, 71. The
  // hex escape ends before `P`, which is not a hex digit.
  writer.bytes("\x89PNG");
  writer.key("nested");
  writer.begin_object();
  writer.key("path");
  writer.path("/tmp/a b");
  writer.end_object();
  writer.end_object();
  EXPECT_EQ(finished(writer),
            R"({"contractVersion":1,"upstream":null,"branch":"main","staged":false,"entries":[],)"
            R"("subject":"","image":[137,80,78,71],"nested":{"path":"/tmp/a b"}})");
}

TEST(JsonWriterTest, FailsTheWholeRecordOnAPathThatIsNotUtf8) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("path");
  // 0xFF can never occur in UTF-8. Replacing it would yield the name of a different file, so the
  // failure is kept instead.
  writer.path("/repo/\xff\xfe");
  // Calls after the failure are still allowed, so callers need not check after each member, and
  // they do not clear the failure.
  writer.key("after");
  writer.string("ignored");
  writer.end_object();
  EXPECT_TRUE(writer.failed());
  auto text = std::move(writer).finish();
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(json_error_text(text.error()), "JSON error: path contains invalid UTF-8 characters");
}

TEST(JsonWriterTest, EscapesACursorTextAgainWhenItIsAStringValue) {
  JsonWriter cursor;
  cursor.begin_object();
  cursor.key("query");
  // The value `a"b\` is escaped once here, to `a\"b\\`. As part of a string in the page below it
  // is escaped again: each backslash doubles and each quote gains one, giving `a\\\"b\\\\`.
  cursor.string("a\"b\\");
  cursor.end_object();
  std::string cursor_text = finished(cursor);
  EXPECT_EQ(cursor_text, R"({"query":"a\"b\\"})");

  JsonWriter page;
  page.begin_object();
  page.key("nextCursor");
  page.string(cursor_text);
  page.end_object();
  EXPECT_EQ(finished(page), R"({"nextCursor":"{\"query\":\"a\\\"b\\\\\"}"})");
}

TEST(JsonWriterTest, PrettyStyleIndentsByTwoSpacesWithoutTrailingNewline) {
  JsonWriter writer(JsonWriter::Style::Pretty);
  writer.begin_object();
  writer.key("version");
  writer.u64(1);
  writer.key("repositories");
  writer.begin_array();
  writer.begin_object();
  writer.key("path");
  writer.path("/work/a");
  writer.key("pinned");
  writer.boolean(true);
  writer.end_object();
  writer.string("x");
  writer.end_array();
  writer.key("empty");
  writer.begin_array();
  writer.end_array();
  writer.key("nothing");
  writer.begin_object();
  writer.end_object();
  writer.key("bytes");
  // In pretty style a byte array is laid out like other arrays, with one number on each line,
  // while empty containers stay on the line of their key as `[]` or `{}`.
  writer.bytes("\x01\x02");
  writer.end_object();
  EXPECT_EQ(finished(writer),
            "{\n"
            "  \"version\": 1,\n"
            "  \"repositories\": [\n"
            "    {\n"
            "      \"path\": \"/work/a\",\n"
            "      \"pinned\": true\n"
            "    },\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"nothing\": {},\n"
            "  \"bytes\": [\n"
            "    1,\n"
            "    2\n"
            "  ]\n"
            "}");
}

TEST(JsonWriterTest, PrettyStyleOfEmptyTopLevelContainers) {
  // At the top level, too, an empty container gets no line break between its brackets.
  JsonWriter object(JsonWriter::Style::Pretty);
  object.begin_object();
  object.end_object();
  EXPECT_EQ(finished(object), "{}");
  JsonWriter array(JsonWriter::Style::Pretty);
  array.begin_array();
  array.end_array();
  EXPECT_EQ(finished(array), "[]");
}

TEST(JsonWriterTest, PassesARawPayloadThrough) {
  JsonWriter writer;
  writer.begin_object();
  writer.key("event");
  // The payload is copied without being parsed or escaped, so the caller must supply exactly one
  // valid JSON value. It still counts as a member's value: the comma before `n` is added as usual.
  writer.raw_json(R"({"type":"delta","text":"a"})");
  writer.key("n");
  writer.u64(2);
  writer.end_object();
  EXPECT_EQ(finished(writer), R"({"event":{"type":"delta","text":"a"},"n":2})");
}

TEST(JsonWriterTest, WritesAParsedValueBackAsTheSameText) {
  // The samples are already in the writer's own form, compact and with doubles such as `-0.0`; a
  // text with blanks, or with `-0`, would come back different. The first sample also shows that
  // members keep their order.
  for (std::string text : {
           R"({"b":[1,-2,1.5,true,null,"s\"\u0001"],"a":{},"c":[]})",
           R"([18446744073709551615,-9223372036854775808,1e300,-0.0])",
           R"("caf)"
           "\xc3\xa9"
           R"(")",
       }) {
    auto parsed = parse_json_text(text, DuplicateKeys::Refuse);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    JsonWriter writer;
    writer.json(parsed->value);
    EXPECT_EQ(finished(writer), text);
  }
}

// Megabytes of members, as a large listing gives, across every growth of the buffer; a raw
// payload larger than all that came before it among them.
TEST(JsonWriterTest, WritesMegabytesOfMembersAsTheyCome) {
  JsonWriter writer;
  std::string expected = "[";
  writer.begin_array();
  for (int i = 0; i < 120'000; ++i) {
    std::string path = "src/area" + std::to_string(i % 20);
    // Adds 0 to 89 filler bytes, so member lengths vary and buffer growth falls at different
    // points within a member.
    path.append(static_cast<std::size_t>(i % 90), 'x');
    const std::string stem = path;
    const std::string number = std::to_string(i);
    // A quote inside each path makes every member pass through escaping; the expected text is
    // assembled by hand with `\"` in that place.
    path += '"';
    path += number;
    writer.string(path);
    expected += i == 0 ? "\"" : ",\"";
    expected += stem;
    expected += "\\\"";
    expected += number;
    expected += '"';
    if (i == 60'000) {
      std::string payload = "[";
      // Resizing keeps the bracket and adds 9,000,000 digits. About 4 MB have been written by
      // then, so doubling the buffer once would not be enough to take the payload.
      payload.resize(9'000'001, '7');
      payload += ']';
      writer.raw_json(payload);
      expected += ',';
      expected += payload;
    }
  }
  writer.end_array();
  expected += "]";
  const std::string text = finished(writer);
  EXPECT_EQ(text.size(), expected.size());
  // Compared as a plain condition, so a mismatch does not print both texts of many megabytes; the
  // size check above gives a first hint.
  EXPECT_TRUE(text == expected);
}

}  // namespace
}  // namespace vellumark::records
