#pragma once

// Records described once: a record's JSON keys and members in their written order, from which
// the one writer writes it and the interface's TypeScript type is made (typescript_types.h).
//
// A record type describes itself with a function found by argument-dependent lookup, next to
// its JSON form's other facts:
//
//   constexpr auto record_description(records::Tag<BlameLine>) {
//     return records::describe<BlameLine>("BlameLine",
//                                         records::field("line", &BlameLine::line), ...);
//   }
//
// and an enum written as text the same way, with its text function and every value:
//
//   constexpr auto enum_description(records::Tag<PatchLineKind>) {
//     return records::describe_enum("PatchLineKind", patch_line_kind_name,
//                                   PatchLineKind::Context, PatchLineKind::Addition, ...);
//   }
//
// Members are written by their C++ type: text, booleans, unsigned and signed numbers,
// std::optional (null when absent), std::vector (a list), std::variant (its alternative),
// nlohmann::ordered_json (as it is), TextMap (an object of texts), described enums (their text),
// described records (an object, or with inline_fields their fields in the enclosing object) and
// produced lists (a list of items made as it is written). A variant's alternatives name
// themselves with a constant "kind" first.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/json_writer.h"

namespace vellumark::records {

template <class T>
struct Tag {};

// An object of texts by key, written in the order its entries were added (not a hash map's), so
// the same answer always gives the same bytes.
struct TextMap {
  std::vector<std::pair<std::string, std::string>> entries;

  friend bool operator==(const TextMap&, const TextMap&) = default;
};

// A member written by its type.
template <class Record, class Member>
struct ValueField {
  std::string_view key;
  Member Record::*member;
};

// A text member (or an optional or a list of them) written as a file-system path: one that is
// not UTF-8 fails the whole encoding.
template <class Record, class Member>
struct PathField {
  std::string_view key;
  Member Record::*member;
};

// An optional member whose key is left out when it is absent.
template <class Record, class Member>
struct OmittedWhenAbsentField {
  std::string_view key;
  std::optional<Member> Record::*member;
};

// A member record whose own fields are written into the enclosing object, under the keys its
// description gives them: the same few fields shared by several records (a commit's author and
// committer), each record keeping its flat JSON form.
template <class Record, class Member, class Description>
struct InlineField {
  Member Record::*member;
  Description description;
};

// A key with a fixed value.
struct ConstantTextField {
  std::string_view key;
  std::string_view value;
};
struct ConstantNumberField {
  std::string_view key;
  std::uint64_t value;
};

template <class Record, class... Fields>
struct RecordDescription {
  std::string_view name;  // the record's name in the interface's types
  std::tuple<Fields...> fields;
};

template <class Record, class... Fields>
constexpr RecordDescription<Record, Fields...> describe(std::string_view name, Fields... fields) {
  return {name, std::tuple<Fields...>(fields...)};
}

template <class Record, class Member>
constexpr ValueField<Record, Member> field(std::string_view key, Member Record::*member) {
  return {key, member};
}
template <class Record, class Member>
constexpr PathField<Record, Member> path_field(std::string_view key, Member Record::*member) {
  return {key, member};
}
template <class Record, class Member>
constexpr OmittedWhenAbsentField<Record, Member> omitted_when_absent(
    std::string_view key, std::optional<Member> Record::*member) {
  return {key, member};
}
template <class Record, class Member, class Description>
constexpr InlineField<Record, Member, Description> inline_fields(Member Record::*member,
                                                                 Description description) {
  return {member, description};
}
constexpr ConstantTextField constant(std::string_view key, std::string_view value) {
  return {key, value};
}
constexpr ConstantNumberField constant(std::string_view key, std::uint64_t value) {
  return {key, value};
}

template <class Enum, std::size_t N>
struct EnumDescription {
  std::string_view name;
  std::string_view (*text)(Enum);
  std::array<Enum, N> values;  // every value, for the interface's union of texts
};

template <class Enum, class... Values>
constexpr EnumDescription<Enum, sizeof...(Values)> describe_enum(std::string_view name,
                                                                 std::string_view (*text)(Enum),
                                                                 Values... values) {
  return {name, text, {values...}};
}

template <class T>
concept DescribedRecord = requires {
  record_description(Tag<T>{});
};
template <class T>
concept DescribedEnum = requires {
  enum_description(Tag<T>{});
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

// A list that makes its items as it is written instead of holding them, such as a text read
// line by line when one record per line would weigh more than the text: it names its items' type
// and hands each item to a callback, in order.
template <class T>
concept ProducedList = requires(const T& list) {
  typename T::produced_item;
  list.for_each_item([](const typename T::produced_item&) {});
};

template <class T>
constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <class T>
void write_value(JsonWriter& writer, const T& value);

// Text written as a path (see PathField).
template <class T>
void write_path(JsonWriter& writer, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (value) {
      write_path(writer, *value);
    } else {
      writer.null();
    }
  } else if constexpr (IsVector<T>::value) {
    writer.begin_array();
    for (const auto& item : value) write_path(writer, item);
    writer.end_array();
  } else {
    static_assert(kIsText<T>, "a path member holds text");
    writer.path(value);
  }
}

template <class Record, class Member>
void write_field(JsonWriter& writer, const Record& record, const ValueField<Record, Member>& f) {
  writer.key(f.key);
  write_value(writer, record.*f.member);
}
template <class Record, class Member>
void write_field(JsonWriter& writer, const Record& record, const PathField<Record, Member>& f) {
  writer.key(f.key);
  write_path(writer, record.*f.member);
}
template <class Record, class Member>
void write_field(JsonWriter& writer, const Record& record,
                 const OmittedWhenAbsentField<Record, Member>& f) {
  const auto& value = record.*f.member;
  if (!value) return;
  writer.key(f.key);
  write_value(writer, *value);
}
template <class Record, class Member, class Description>
void write_field(JsonWriter& writer, const Record& record,
                 const InlineField<Record, Member, Description>& f) {
  const Member& inner = record.*f.member;
  std::apply([&](const auto&... fields) { (write_field(writer, inner, fields), ...); },
             f.description.fields);
}
template <class Record>
void write_field(JsonWriter& writer, const Record&, const ConstantTextField& f) {
  writer.key(f.key);
  writer.string(f.value);
}
template <class Record>
void write_field(JsonWriter& writer, const Record&, const ConstantNumberField& f) {
  writer.key(f.key);
  writer.u64(f.value);
}

template <class T>
void write_value(JsonWriter& writer, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (DescribedEnum<T>) {
    writer.string(enum_description(Tag<T>{}).text(value));
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    writer.u64(value);
  } else if constexpr (std::is_integral_v<T>) {
    writer.i64(value);
  } else if constexpr (kIsText<T>) {
    writer.string(value);
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    writer.json(value);
  } else if constexpr (std::is_same_v<T, TextMap>) {
    writer.begin_object();
    for (const auto& [key, text] : value.entries) {
      writer.key(key);
      writer.string(text);
    }
    writer.end_object();
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      write_value(writer, *value);
    } else {
      writer.null();
    }
  } else if constexpr (IsVector<T>::value) {
    writer.begin_array();
    for (const auto& item : value) write_value(writer, item);
    writer.end_array();
  } else if constexpr (ProducedList<T>) {
    writer.begin_array();
    value.for_each_item([&writer](const auto& item) { write_value(writer, item); });
    writer.end_array();
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&writer](const auto& alternative) { write_value(writer, alternative); }, value);
  } else {
    static_assert(DescribedRecord<T>, "a record written as JSON describes its fields");
    constexpr auto description = record_description(Tag<T>{});
    writer.begin_object();
    std::apply([&](const auto&... fields) { (write_field(writer, value, fields), ...); },
               description.fields);
    writer.end_object();
  }
}

// A whole reply: the record's JSON text, or the failure of a path that is not UTF-8.
template <class T>
std::expected<std::string, std::string> encode(const T& value) {
  JsonWriter writer;
  write_value(writer, value);
  return std::move(writer).finish();
}

}  // namespace vellumark::records
