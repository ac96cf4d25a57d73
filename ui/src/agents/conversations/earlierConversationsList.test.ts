import { describe, expect, it } from "vitest";
import type { EarlierConversation } from "./earlierConversations";
import {
  canLoadMore,
  conversationRowTexts,
  conversationsAfterFailure,
  emptyListText,
  folderName,
  loadMoreText,
  nextLimit,
  repositoryFilterTitle,
  searchLabel,
} from "./earlierConversationsList";

const NOW = Date.UTC(2026, 11, 16, 12);
const conversation = (extra: Partial<EarlierConversation> = {}): EarlierConversation => ({
  id: "0199-abc",
  title: "Backend title",
  lastMessage: "Done.",
  origin: "/home/u/src/vellumark",
  updatedAt: NOW - 5 * 60_000,
  owned: true,
  ...extra,
});

describe("paging the list", () => {
  it.each([
    [20, 40],
    [2_040, 2_048],
    [2_048, 2_048],
  ])("a limit of %i grows to %i", (limit, next) => {
    expect(nextLimit(limit)).toBe(next);
  });

  it.each([
    ["a full page may have more", 20, 20, true],
    ["a short page is the end", 13, 20, false],
    ["the largest list is the end", 2_048, 2_048, false],
  ])("%s", (_name, shown, limit, expected) => {
    expect(canLoadMore(shown, limit)).toBe(expected);
  });

  it("empties on a failed first page and keeps the list on a failed further one", () => {
    const shown = [conversation()];
    expect(conversationsAfterFailure(shown, 20)).toEqual([]);
    expect(conversationsAfterFailure(shown, 40)).toBe(shown);
  });
});

describe("the list's texts", () => {
  it.each([
    ["search label", () => searchLabel("codex"), "Search Codex conversations from the last seven days"],
    ["filter on", () => repositoryFilterTitle(true), "Showing this repository only — click to show all"],
    ["filter off", () => repositoryFilterTitle(false), "Showing all repositories — click to show this repository only"],
    ["nothing found for a search", () => emptyListText(" fix "), "No matching conversations"],
    ["nothing at all", () => emptyListText("  "), "No recent conversations"],
    ["load more", () => loadMoreText(false), "Load more conversations"],
    ["loading more", () => loadMoreText(true), "Loading more conversations…"],
    ["folder of a path with a trailing separator", () => folderName("/a/b/"), "b"],
    ["folder of a Windows-style path", () => folderName("C:\\src\\app"), "app"],
  ])("%s", (_name, text, expected) => {
    expect(text()).toBe(expected);
  });

  it.each([
    [
      "a backend conversation",
      {},
      { label: "Backend title", lastMessage: "Done.", origin: "VELLUMARK", sessionId: "Session ID: 0199-abc", age: "5m ago" },
    ],
    ["an alias over the title", { alias: "Login fix" }, { label: "Login fix" }],
    ["a blank alias", { alias: "  " }, { label: "Backend title" }],
    ["an empty origin", { emptyOrigin: true, origin: "/x/com.vellumark.desktop/empty-agent-origin" }, { origin: "EMPTY ORIGIN" }],
    ["no origin known", { origin: null }, { origin: "" }],
    ["no time known", { updatedAt: 0 }, { age: "Unknown" }],
  ])("row of %s", (_name, change, expected) => {
    expect(conversationRowTexts(conversation(change), NOW)).toMatchObject(expected);
  });
});
