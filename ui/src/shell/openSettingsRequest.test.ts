import { describe, expect, it } from "vitest";
import { requestedSettingsSection } from "./openSettingsRequest";

describe("settings section asked for by a window event", () => {
  const cases: [string, unknown, string][] = [
    ["a known section", { section: "tools" }, "tools"],
    ["another known section", { section: "ssh" }, "ssh"],
    ["an unknown section", { section: "plugins" }, "general"],
    ["a section that is not text", { section: 3 }, "general"],
    ["no detail", null, "general"],
    ["a detail that is only text", "tools", "general"],
  ];
  it.each(cases)("%s", (_name, detail, section) => {
    expect(requestedSettingsSection(detail)).toBe(section);
  });
});
