/*
 * Lists the members of the report's enums and records with the names they carry in JSON, as
 * constexpr descriptions. The Tag argument selects the overload, so generic code can ask for the
 * description of a type; ToolCompatibility holds a list of ToolCapability records, which have a
 * description of their own.
 */
#pragma once

// The JSON forms of the compatibility report, described once for the writer and the interface's
// types.

#include "records/record_fields.h"
#include "tool_compatibility/compatibility_report.h"

namespace vellumark {

// An enumerator added to CapabilitySupport has to be added to this list too; the text for it comes
// from capability_support_name.
constexpr auto enum_description(records::Tag<CapabilitySupport>) {
  using enum CapabilitySupport;
  return records::describe_enum("CapabilitySupport", capability_support_name, supported,
                                unsupported, unverified, disabled, missing);
}

constexpr auto enum_description(records::Tag<ToolStatus>) {
  using enum ToolStatus;
  return records::describe_enum("ToolStatus", tool_status_name, disabled, missing, detected,
                                version_unavailable);
}

constexpr auto record_description(records::Tag<ToolCapability>) {
  using C = ToolCapability;
  return records::describe<C>(
      "ToolCapability", records::field("id", &C::id), records::field("label", &C::label),
      records::field("status", &C::status), records::field("detail", &C::detail));
}

// Each string is a JSON key, tied to its field by the member pointer.
constexpr auto record_description(records::Tag<ToolCompatibility>) {
  using T = ToolCompatibility;
  return records::describe<T>(
      "ToolCompatibility", records::field("tool", &T::tool), records::field("label", &T::label),
      records::field("status", &T::status), records::field("path", &T::path),
      records::field("version", &T::version), records::field("message", &T::message),
      records::field("capabilities", &T::capabilities));
}

}  // namespace vellumark
