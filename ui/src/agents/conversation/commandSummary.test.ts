import { describe, expect, it } from "vitest";
import { commandSummary } from "./commandSummary";

describe("the command summary", () => {
  it.each([
    ["", "Command"],
    ["ls", "ls"],
    ["/usr/bin/git -C /repo status --short", "git status"],
    ["cargo test --manifest-path sub/Cargo.toml -p core unit fast slow", "cargo test unit"],
    ['bash -lc "make check"', "bash make check"],
    ["pnpm run lint --fix", "pnpm run lint"],
    ["yarn run build", "yarn run build"],
    ["npm install react", "npm install react"],
    ["cat 'a file.txt' b.txt c.txt", "cat a file.txt b.txt"],
    ["git -C repo log --oneline main extra", "git log main"],
  ])("%j gives %j", (command, summary) => {
    expect(commandSummary(command)).toBe(summary);
  });
});
