import { describe, expect, it } from "vitest";
import { statusEntry } from "../conversation/turnChanges.testSupport";
import type { FileOpenRequest } from "../conversation/linkActions";
import { openConversationFile, repositoryFilePath, samePath, type ConversationFileHost, type ConversationOrigin, type FileStatus } from "./conversationFiles";

describe("the files a conversation may open", () => {
  it.each<[string, string, string, string | null]>([
    ["a relative path", "src/a.ts", "/repo", "src/a.ts"],
    ["an absolute path inside the repository", "/repo/src/a.ts", "/repo/", "src/a.ts"],
    ["a Windows path inside the repository", "C:\\work\\repo\\src\\a.ts", "C:\\work\\repo", "src/a.ts"],
    ["a path going up", "src/../../etc/passwd", "/repo", null],
    ["a path under the repository going up", "/repo/../other/a.ts", "/repo", null],
    ["a dot segment", "./src/a.ts", "/repo", null],
    ["a home path", "~/notes.md", "/repo", null],
    ["a backslash in a relative path", "src\\a.ts", "/repo", null],
    ["a file of another folder", "/other/a.ts", "/repo", null],
    ["a folder sharing the repository's prefix", "/repository/a.ts", "/repo", null],
    ["the repository itself", "/repo", "/repo", null],
    ["nothing", "", "/repo", null],
  ])("%s", (_name, path, repositoryPath, expected) => {
    expect(repositoryFilePath(path, repositoryPath)).toBe(expected);
  });

  it("knows one folder by its spellings", () => {
    expect([samePath("C:\\work\\repo\\", "C:/work/repo"), samePath("/repo", "/repo2")]).toEqual([true, false]);
  });
});

interface HostSetup {
  unstagedHunks?: number;
  stagedHunks?: number;
  patchFails?: boolean;
  shows?: boolean;
  entries?: FileStatus[];
}

function fakeHost(setup: HostSetup = {}) {
  const calls: string[] = [];
  const host: ConversationFileHost = {
    hunkCount: async (repositoryPath, filePath, staged) => {
      calls.push(`hunks ${repositoryPath} ${filePath} ${staged ? "staged" : "unstaged"}`);
      if (setup.patchFails) throw new Error("gone");
      return staged ? (setup.stagedHunks ?? 0) : (setup.unstagedHunks ?? 0);
    },
    showRepository: async (repositoryPath) => {
      calls.push(`show ${repositoryPath}`);
      return setup.shows ?? true;
    },
    refreshWorkingTree: async () => {
      calls.push("refresh");
      return setup.entries ?? [];
    },
    openInReview: (target) => void calls.push(`open ${target.path} ${target.staged ? "staged" : "unstaged"}${target.conflicted ? " conflicted" : ""}${target.line ? ` at line ${target.line}` : ""}`),
  };
  return { host, calls };
}

const repo: ConversationOrigin = { repositoryPath: "/repo", emptyOrigin: false };

describe("opening a conversation's file in the review", () => {
  it.each<[string, FileOpenRequest, HostSetup, string[]]>([
    ["a changed file after reading the tree again", { path: "src/a.ts" }, { entries: [statusEntry("src/a.ts")] }, ["show /repo", "refresh", "open src/a.ts unstaged"]],
    ["a file changed only in the index on its staged side", { path: "src/a.ts" }, { entries: [statusEntry("src/a.ts", { staged: true, unstaged: false })] }, ["show /repo", "refresh", "open src/a.ts staged"]],
    ["a file changed in both on its working-tree side", { path: "src/a.ts" }, { entries: [statusEntry("src/a.ts", { staged: true })] }, ["show /repo", "refresh", "open src/a.ts unstaged"]],
    ["a conflicted file in the conflict view", { path: "src/a.ts" }, { entries: [statusEntry("src/a.ts", { conflicted: true })] }, ["show /repo", "refresh", "open src/a.ts unstaged conflicted"]],
    ["a file at a line as it is on disk", { path: "src/a.ts", line: 12 }, {}, ["show /repo", "open src/a.ts unstaged at line 12"]],
    ["the file of an absolute path inside the repository", { path: "/repo/src/a.ts" }, {}, ["show /repo", "refresh", "open src/a.ts unstaged"]],
    ["a hunk still in the unstaged patch", { path: "src/a.ts", hunkIndex: 1 }, { unstagedHunks: 2 }, ["hunks /repo src/a.ts unstaged", "show /repo", "refresh", "open src/a.ts unstaged"]],
    ["a hunk that moved to the staged patch", { path: "src/a.ts", hunkIndex: 0 }, { stagedHunks: 1 }, ["hunks /repo src/a.ts unstaged", "hunks /repo src/a.ts staged", "show /repo", "refresh", "open src/a.ts unstaged"]],
  ])("opens %s", async (_name, request, setup, calls) => {
    const { host, calls: seen } = fakeHost(setup);
    expect(await openConversationFile(request, repo, host)).toBe(true);
    expect(seen).toEqual(calls);
  });

  it.each<[string, FileOpenRequest, ConversationOrigin, HostSetup, string[]]>([
    ["a hunk index past the hunks of both patches", { path: "src/a.ts", hunkIndex: 2 }, repo, { unstagedHunks: 2, stagedHunks: 1 }, ["hunks /repo src/a.ts unstaged", "hunks /repo src/a.ts staged"]],
    ["a hunk of a file whose patch cannot be read", { path: "src/a.ts", hunkIndex: 0 }, repo, { patchFails: true }, ["hunks /repo src/a.ts unstaged"]],
    ["a file of an empty origin", { path: "notes.md" }, { repositoryPath: "/tmp/empty", emptyOrigin: true }, {}, []],
    ["a path outside the repository", { path: "../secrets.txt" }, repo, {}, []],
    ["a repository that cannot be shown", { path: "src/a.ts" }, repo, { shows: false }, ["show /repo"]],
  ])("refuses %s", async (_name, request, origin, setup, calls) => {
    const { host, calls: seen } = fakeHost(setup);
    expect(await openConversationFile(request, origin, host)).toBe(false);
    expect(seen).toEqual(calls);
  });
});
