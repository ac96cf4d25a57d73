// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { agentFocusTarget } from "./agentColumnFocus";

const column = (inner: string) => {
  const root = document.createElement("div");
  root.innerHTML = `<aside class="agent-column">${inner}</aside><textarea class="claude-composer-text" id="outside"></textarea>`;
  return root;
};

describe("agentFocusTarget", () => {
  it.each([
    ["the active composer first", `<button class="agent-choice-button" id="choice"></button><textarea class="claude-composer-text" id="composer"></textarea>`, "composer"],
    ["an agent choice without a composer", `<div class="agent-column-empty-actions"><button id="new"></button></div><button class="agent-choice-button" id="choice"></button>`, "choice"],
    ["a new session button in an empty column", `<div class="agent-column-empty-actions"><button id="new"></button></div>`, "new"],
    ["nothing in a column without them", `<p>No installed agent is available</p>`, null],
  ])("%s", (_title, inner, expected) => {
    expect(agentFocusTarget(column(inner))?.id ?? null).toBe(expected);
  });
});
