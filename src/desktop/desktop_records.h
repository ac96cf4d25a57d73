/*
 * Describes four desktop types to the records layer, pairing each field's external name with a
 * pointer to the member that holds it. The tag parameter carries no data; its type alone selects
 * the overload.
 */
#pragma once

#include "desktop/ide_applications.h"
#include "desktop/platform_facts.h"
#include "desktop/terminal_shells.h"
#include "records/record_fields.h"

namespace vellumark {

// The quoted names are what the other side sees, so renaming a member leaves them as they are,
// while changing a string changes the record.
constexpr auto record_description(records::Tag<TerminalShell>) {
  return records::describe<TerminalShell>("TerminalShell",
                                          records::field("name", &TerminalShell::name),
                                          records::field("path", &TerminalShell::path));
}

constexpr auto record_description(records::Tag<TerminalShellList>) {
  return records::describe<TerminalShellList>(
      "TerminalShellList", records::field("shells", &TerminalShellList::shells),
      records::field("defaultShell", &TerminalShellList::defaultShell));
}

// The aliases key is left out when the optional is empty, as it is for every application that does
// not match the configured IDE.
constexpr auto record_description(records::Tag<IdeApplication>) {
  return records::describe<IdeApplication>(
      "IdeApplication", records::field("name", &IdeApplication::name),
      records::field("path", &IdeApplication::path),
      records::omitted_when_absent("aliases", &IdeApplication::aliases));
}

constexpr auto record_description(records::Tag<RuntimePlatform>) {
  return records::describe<RuntimePlatform>("RuntimePlatform",
                                            records::field("os", &RuntimePlatform::os),
                                            records::field("arch", &RuntimePlatform::arch));
}

}  // namespace vellumark
