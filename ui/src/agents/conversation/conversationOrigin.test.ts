import { describe, expect, it } from "vitest";
import { changeOriginBlocked, originChoices } from "./conversationOrigin";

const repositories = [
  { path: "/w/a", name: "a" },
  { path: "/w/b", name: "b" },
  { path: "/w/a", name: "a again" },
];

describe("where a conversation may go", () => {
  it.each([
    { name: "a new tab is offered the other repositories", current: "/w/a", has: false, choices: [["/w/b", false]] },
    { name: "a conversation with an id is offered all, its own checked", current: "/w/a", has: true, choices: [["/w/a", true], ["/w/b", false]] },
    { name: "a new tab in the empty origin is offered every repository", current: null, has: false, choices: [["/w/a", false], ["/w/b", false]] },
    { name: "a conversation in a closed repository is offered the open ones", current: "/w/c", has: true, choices: [["/w/a", false], ["/w/b", false]] },
  ])("$name", ({ current, has, choices }) => {
    expect(originChoices(repositories, current, has).map((choice) => [choice.path, choice.current])).toEqual(choices);
  });

  it("offers nothing when no repository is open", () => {
    expect(originChoices([], "/w/a", true)).toEqual([]);
  });

  it.each([
    { pending: { turn: false, starting: false, request: false }, blocked: null },
    { pending: { turn: true, starting: false, request: false }, blocked: "Finish the current turn before changing origin" },
    { pending: { turn: false, starting: true, request: false }, blocked: "Finish the current turn before changing origin" },
    { pending: { turn: false, starting: false, request: true }, blocked: "Finish the current turn before changing origin" },
  ])("the change-origin menu with $pending is blocked: $blocked", ({ pending, blocked }) => {
    expect(changeOriginBlocked(pending)).toBe(blocked);
  });
});
