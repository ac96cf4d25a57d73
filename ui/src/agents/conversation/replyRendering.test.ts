// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { ConversationMessage } from "./conversationTypes";
import { mountView, type MountedView } from "./conversationView.testSupport";

const reply = (text: string): ConversationMessage => ({ id: "r1", role: "assistant", text, occurredAt: "2026-01-02T10:00:00Z" });
let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

// Thousands of paragraphs drawn in jsdom: slow on a busy machine, so these cases get a longer limit.
describe("a long reply", { timeout: 30_000 }, () => {
  it("renders only its last chunk again as it grows, and arrives whole a few chunks a frame", () => {
    const paragraphs = (count: number) => Array.from({ length: count }, (_, n) => `Paragraph ${n} of the long reply, long enough to count.\n\n`).join("");
    const long = paragraphs(2000);
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply(long)], visible: true });
    const shown = () => view!.host.querySelectorAll(".conversation-markdown p").length;
    expect(shown()).toBeLessThan(2000);
    while (view.frames.pending() > 0) view.frames.runFrame();
    expect(shown()).toBe(2000);

    const before = view.frames.renders();
    view.render({ agent: "claude", repositoryPath: "/repo", messages: [reply(long + "One more.\n")], visible: true });
    while (view.frames.pending() > 0) view.frames.runFrame();
    expect(view.frames.renders() - before).toBe(1);
    expect(shown()).toBe(2001);
  });
});

describe("a streaming reply", { timeout: 30_000 }, () => {
  it("renders its Markdown once per animation frame however many deltas arrive", () => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply("Hello")], visible: true });
    expect(view.frames.renders()).toBe(1);
    let text = "Hello";
    for (let delta = 0; delta < 1000; delta += 1) {
      text += ` w${delta}`;
      view.render({ agent: "claude", repositoryPath: "/repo", messages: [reply(text)], visible: true });
    }
    expect([view.frames.renders(), view.frames.pending()]).toEqual([1, 1]);
    view.frames.runFrame();
    expect(view.frames.renders()).toBe(2);
    expect(view.host.querySelector(".conversation-markdown")?.textContent?.trim()).toBe(text);

    for (let delta = 0; delta < 10; delta += 1) {
      text += "!";
      view.render({ agent: "claude", repositoryPath: "/repo", messages: [reply(text)], visible: true });
    }
    view.frames.runFrame();
    expect(view.frames.renders()).toBe(3);
  });

  it("does not render an earlier reply again while a later one streams", () => {
    const earlier: ConversationMessage = { id: "r0", role: "assistant", text: "Earlier answer", occurredAt: "2026-01-02T09:00:00Z" };
    const props = (text: string) => ({ agent: "claude" as const, repositoryPath: "/repo", messages: [earlier, reply(text)], visible: true, renderInteraction: () => null });
    view = mountView(props("a"));
    expect(view.frames.renders()).toBe(2);
    view.render(props("ab"));
    view.frames.runFrame();
    view.render(props("abc"));
    view.frames.runFrame();
    expect(view.frames.renders()).toBe(4);
  });

  it("renders nothing while the tab is hidden", () => {
    view = mountView({ agent: "codex", repositoryPath: "/repo", messages: [reply("Hello")], visible: false });
    expect([view.host.innerHTML, view.frames.renders()]).toEqual(["", 0]);
  });
});

describe("a newly written reply", () => {
  const animated = (text: string): ConversationMessage => ({ ...reply(text), animate: true });
  const shownText = () => view!.host.querySelector(".conversation-markdown")?.textContent?.trim() ?? "";

  it("is revealed frame by frame with a caret, at most once every 32 ms, and then whole", () => {
    const text = "x".repeat(360);
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [animated(text)], visible: true });
    expect(shownText()).toBe("");
    view.frames.runFrame(32);
    expect(shownText()).toHaveLength(20);
    expect(view.host.querySelector(".conversation-writing-caret")).not.toBeNull();
    view.frames.runFrame(16);
    expect(shownText()).toHaveLength(20);
    view.frames.runFrame(16);
    for (let frame = 0; frame < 200 && view.frames.pending() > 0; frame += 1) view.frames.runFrame(32);
    expect(shownText()).toBe(text);
    expect(view.host.querySelector(".conversation-writing-caret")).toBeNull();
  });

  it("is shown whole when the reply does not animate", () => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply("All at once")], visible: true });
    expect(shownText()).toBe("All at once");
  });
});
