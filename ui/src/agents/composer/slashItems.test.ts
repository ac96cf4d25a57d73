import { describe, expect, it } from "vitest";
import { filterSlashItems, localCommandsOf, mergeByName, mergeSkillsByPath, movedSelection, replaceSlashQuery, slashQuery, type SlashItem } from "./slashItems";

const item = (name: string, description = "", group: SlashItem["group"] = "Commands"): SlashItem => ({ id: `command:${name}`, name, group, description });

describe("the slash menu's query", () => {
  it.each([
    ["/", 1, ""],
    ["/Rev", 4, "rev"],
    ["/review more", 7, "review"],
    ["hello /rev", 10, null],
    ["/a/b", 4, null],
    ["/rev iew", 8, null],
    [" /rev", 5, null],
    ["", 0, null],
  ])("%j with the cursor at %i reads %j", (text, cursor, query) => {
    expect(slashQuery(text, cursor)?.query ?? null).toBe(query);
  });

  it("takes blanks after a provider's prefix, but not a line break", () => {
    expect(slashQuery("/mcp reconnect git", 18, ["mcp "])).toEqual({ query: "mcp reconnect git", start: 0, end: 18 });
    expect(slashQuery("/mcp reconnect\ngit", 18, ["mcp "])).toBeNull();
    expect(slashQuery("/mcp reconnect", 14)).toBeNull();
  });

  it("replaces the typed query and puts the cursor after the choice", () => {
    expect(replaceSlashQuery("/rev tail", { start: 0, end: 4 }, "/review ")).toEqual({ text: "/review  tail", cursor: 8 });
  });
});

describe("the slash menu's items", () => {
  const items = [item("review", "Review the changes"), item("compact", "Summarise the conversation"), item("pdf", "Read a PDF", "Skills")];

  it.each([
    ["", ["review", "compact", "pdf"]],
    ["rev", ["review"]],
    ["conversation", ["compact"]],
    ["w t", ["review"]],
    ["zzz", []],
  ])("the query %j lists %j", (query, names) => {
    expect(filterSlashItems(items, query).map((shown) => shown.name)).toEqual(names);
  });

  it("lists at most twelve", () => {
    const many = Array.from({ length: 20 }, (_, index) => item(`command${index}`));
    expect(filterSlashItems(many, "")).toHaveLength(12);
  });

  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [0, 0, 1, 0],
  ] as const)("from row %i of %i a step of %i reaches %i", (active, count, step, reached) => {
    expect(movedSelection(active, count, step)).toBe(reached);
  });

  it("merges local commands by name, skills in their own group", () => {
    const local = localCommandsOf([
      { name: "review", path: "/home/u/.claude/commands/review.md", description: "Local review", kind: "command" },
      { name: "/pdf", path: "/home/u/.claude/skills/pdf", description: "Read PDFs", kind: "skill" },
      { name: "", path: "/x", description: "", kind: "skill" },
      "garbage",
    ]);
    expect(mergeByName([item("review", "Session review"), item("compact")], local)).toEqual([
      { id: "command:review", name: "review", group: "Commands", description: "Session review", path: "/home/u/.claude/commands/review.md" },
      { id: "command:compact", name: "compact", group: "Commands", description: "" },
      { id: "skill:/home/u/.claude/skills/pdf", name: "pdf", group: "Skills", description: "Read PDFs", path: "/home/u/.claude/skills/pdf" },
    ]);
  });

  it("merges skills by path, keeping the session's row and leaving out what is no skill", () => {
    const session: SlashItem[] = [{ id: "skill:/s/pdf", name: "pdf", group: "Skills", description: "From the session", path: "/s/pdf" }];
    const local = localCommandsOf([
      { name: "pdf", path: "/s/pdf", description: "Local copy", kind: "skill" },
      { name: "pdf", path: "/repo/.codex/skills/pdf", description: "Repository's", kind: "skill" },
      { name: "deploy", path: "/c/deploy.md", description: "", kind: "command" },
    ]);
    expect(mergeSkillsByPath(session, local).map((shown) => [shown.name, shown.description, shown.path])).toEqual([
      ["pdf", "From the session", "/s/pdf"],
      ["pdf", "Repository's", "/repo/.codex/skills/pdf"],
    ]);
  });
});
