import { describe, expect, it } from "vitest";
import { shownFile } from "./ActivityFiles";
import type { ActivityFile, ConversationHunk } from "./conversationTypes";

const hunk = (additions: number, deletions: number) => ({ additions, deletions }) as ConversationHunk;

describe("a changed file on the card", () => {
  it.each<[string, ActivityFile, { path: string; additions: number; deletions: number }]>([
    ["an absolute path inside the repository reads from the repository", { path: "/w/repo/src/notes.txt", additions: 4, deletions: 4 }, { path: "src/notes.txt", additions: 4, deletions: 4 }],
    ["a path outside the repository stays whole", { path: "/elsewhere/notes.txt", additions: 1, deletions: 0 }, { path: "/elsewhere/notes.txt", additions: 1, deletions: 0 }],
    ["once hunks are read, their counts are the file's", { path: "/w/repo/notes.txt", additions: 4, deletions: 4, hunks: [hunk(1, 1), hunk(2, 0)] }, { path: "notes.txt", additions: 3, deletions: 1 }],
    ["a relative path is kept", { path: "notes.txt", additions: 1, deletions: 1 }, { path: "notes.txt", additions: 1, deletions: 1 }],
  ])("%s", (_name, file, shown) => {
    expect(shownFile(file, "/w/repo")).toEqual(shown);
  });
});
