#pragma once

// The interface's TypeScript type of a record, made from the same description the writer uses
// (record_fields.h), so that the interface reads what the backend writes.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "records/record_fields.h"

namespace vellumark::records {

class TypeScriptTypes {
 public:
  // The type expression of T; every named record and enum it uses is declared once.
  template <class T>
  std::string type_of();

  // The declarations met so far, in the order they were first met.
  std::string declarations() const;
  // A second C++ type under a name already declared (two records the interface could not tell
  // apart); empty when there was none.
  const std::string& conflict() const { return conflict_; }

 private:
  // True when `name` still needs its declaration; reserves its place.
  bool reserve(std::string_view name, std::type_index type);
  void fill(std::string_view name, std::string text);

  template <class Record, class Member>
  std::string field_text(const ValueField<Record, Member>& f) {
    return std::string(f.key) + ": " + type_of<Member>();
  }
  template <class Record, class Member>
  std::string field_text(const PathField<Record, Member>& f) {
    return std::string(f.key) + ": " + type_of<Member>();
  }
  template <class Record, class Member>
  std::string field_text(const OmittedWhenAbsentField<Record, Member>& f) {
    return std::string(f.key) + "?: " + type_of<Member>();
  }
  // The inline record's keys, one line each, in the enclosing interface.
  template <class Record, class Member, class Description>
  std::string field_text(const InlineField<Record, Member, Description>& f) {
    std::string text;
    std::apply(
        [&](const auto&... fields) {
          ((text += (text.empty() ? "" : ";\n  ") + field_text(fields)), ...);
        },
        f.description.fields);
    return text;
  }
  std::string field_text(const ConstantTextField& f) {
    return std::string(f.key) + ": \"" + std::string(f.value) + "\"";
  }
  std::string field_text(const ConstantNumberField& f) { return std::string(f.key) + ": number"; }

  template <class Item>
  std::string list_of() {
    std::string element = type_of<Item>();
    if (element.find(' ') != std::string::npos) element = "(" + element + ")";
    return element + "[]";
  }

  struct Declaration {
    std::string name;
    std::type_index type;
    std::string text;
  };
  std::vector<Declaration> declared_;
  std::string conflict_;
};

template <class T>
std::string TypeScriptTypes::type_of() {
  if constexpr (std::is_void_v<T>) {
    return "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (DescribedEnum<T>) {
    constexpr auto description = enum_description(Tag<T>{});
    if (reserve(description.name, typeid(T))) {
      std::string text = "export type " + std::string(description.name) + " =";
      for (std::size_t i = 0; i < description.values.size(); ++i) {
        text += (i == 0 ? " \"" : " | \"") + std::string(description.text(description.values[i])) +
                "\"";
      }
      fill(description.name, text + ";\n");
    }
    return std::string(description.name);
  } else if constexpr (std::is_integral_v<T>) {
    return "number";
  } else if constexpr (kIsText<T>) {
    return "string";
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return "unknown";
  } else if constexpr (std::is_same_v<T, TextMap>) {
    return "Record<string, string>";
  } else if constexpr (IsOptional<T>::value) {
    return type_of<typename T::value_type>() + " | null";
  } else if constexpr (IsVector<T>::value) {
    return list_of<typename T::value_type>();
  } else if constexpr (ProducedList<T>) {
    return list_of<typename T::produced_item>();
  } else if constexpr (IsVariant<T>::value) {
    std::string text;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((text += (I == 0 ? "" : " | ") + type_of<std::variant_alternative_t<I, T>>()), ...);
    }
    (std::make_index_sequence<std::variant_size_v<T>>());
    return text;
  } else {
    static_assert(DescribedRecord<T>, "a record written as JSON describes its fields");
    constexpr auto description = record_description(Tag<T>{});
    if (reserve(description.name, typeid(T))) {
      std::string text = "export interface " + std::string(description.name) + " {\n";
      std::apply([&](const auto&... fields) { ((text += "  " + field_text(fields) + ";\n"), ...); },
                 description.fields);
      fill(description.name, text + "}\n");
    }
    return std::string(description.name);
  }
}

}  // namespace vellumark::records
