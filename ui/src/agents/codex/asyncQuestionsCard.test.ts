// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { askingReply, itemCompleted, THREAD, threadStarted, turnCompleted, turnStarted } from "./codexFixtures.testSupport";
import type { CodexSessionController } from "./codexSession";
import { CodexView } from "./CodexView";
import { FakeCodexWorld, settle, startedCodex } from "./fakeCodexRuntime.testSupport";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
});

function mount(controller: CodexSessionController) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(createElement(CodexView, { controller, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null })));
  return host;
}

/** A tab whose turn "t1" runs, started by the message "Do it". */
async function inTurn(world: FakeCodexWorld, info = {}): Promise<CodexSessionController> {
  const controller = await startedCodex(world, info);
  world.emitCodex(threadStarted());
  controller.submit("Do it");
  await settle();
  world.emitCodex(turnStarted("t1"));
  return controller;
}

const card = (view: HTMLElement) => view.querySelector<HTMLElement>("section[aria-label='Codex is asking for input']");
const sendButton = (view: HTMLElement) => [...card(view)!.querySelectorAll("button")].find((button) => /Send answer|Sending…/.test(button.textContent ?? ""));

function write(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function choose(view: HTMLElement, label: string) {
  const option = [...card(view)!.querySelectorAll("label")].find((candidate) => candidate.textContent === label);
  act(() => option!.querySelector("input")!.click());
}

const texts = (world: FakeCodexWorld, name: "sendCodexTurn" | "steerCodexTurn") => world.codexNamed(name).map((args) => (args as { text: string }).text);

describe("the card of questions Codex asks in a reply", () => {
  it("shows the title with its code, the options and a text of one's own, and steers the answer into the asking turn", async () => {
    const world = new FakeCodexWorld();
    const view = mount(await inTurn(world));
    act(() => world.emitCodex(itemCompleted("t1", askingReply("a1", "Before I push:", [{ title: "Run `npm test` first?", options: ["Yes", "No"] }]))));
    expect(card(view)!.querySelector("code")?.textContent).toBe("npm test");
    expect(card(view)!.textContent).toContain("Run npm test first?");
    expect([...card(view)!.querySelectorAll("input[type='radio']")].map((radio) => radio.parentElement?.textContent)).toEqual(["Yes", "No", "Do this instead:"]);
    expect(sendButton(view)?.disabled).toBe(true);
    choose(view, "Do this instead:");
    const own = card(view)!.querySelector<HTMLTextAreaElement>("textarea")!;
    expect(own.placeholder).toBe("Describe the answer you want");
    expect(sendButton(view)?.disabled).toBe(true);
    write(own, "  Run only the unit tests  ");
    expect(sendButton(view)?.disabled).toBe(false);
    world.held.add("steerCodexTurn");
    await act(async () => {
      sendButton(view)!.click();
      await settle();
    });
    expect([sendButton(view)?.textContent, sendButton(view)?.disabled]).toEqual(["Sending…", true]);
    await act(() => world.release("steerCodexTurn"));
    expect(texts(world, "steerCodexTurn")).toEqual(["Run only the unit tests"]);
    expect(card(view)!.textContent).toContain("Answered");
    expect(sendButton(view)).toBeUndefined();
  });

  it("waits for every question and sends numbered answers as a new turn once the asking turn is over", async () => {
    const world = new FakeCodexWorld();
    const view = mount(await inTurn(world));
    const questions = [
      { title: "Which branch?", options: ["main", "dev"] },
      { title: "Why now?", options: [] },
    ];
    act(() => {
      world.emitCodex(itemCompleted("t1", askingReply("a1", "Two things:", questions, "questions")));
      world.emitCodex(turnCompleted("t1"));
    });
    await act(settle);
    choose(view, "main");
    expect(sendButton(view)?.disabled).toBe(true);
    const plain = card(view)!.querySelector<HTMLInputElement>("input[aria-label='Your answer']")!;
    expect(plain.placeholder).toBe("Your answer");
    write(plain, "The release is due");
    await act(async () => {
      sendButton(view)!.click();
      await settle();
    });
    expect(texts(world, "sendCodexTurn")).toEqual(["Do it", "1. Which branch?: main\n2. Why now?: The release is due"]);
    expect(texts(world, "steerCodexTurn")).toEqual([]);
  });

  it("says it was answered once a user message follows, and shows no card for malformed questions", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world);
    const view = mount(controller);
    act(() => {
      world.emitCodex(threadStarted());
      world.emitCodex(itemCompleted("t0", askingReply("a1", "Which?", [{ title: "Which branch?", options: ["main"] }])));
      world.emitCodex(itemCompleted("t0", askingReply("a2", "Garbage:", [{ options: ["x"] }, 42])));
    });
    expect(view.querySelectorAll("section[aria-label='Codex is asking for input']")).toHaveLength(1);
    expect(sendButton(view)?.textContent).toBe("Send answer");
    await act(async () => {
      controller.submit("Use main");
      await settle();
    });
    expect(card(view)!.textContent).toContain("Answered");
    expect(card(view)!.querySelectorAll("input")).toHaveLength(0);
  });

  it("tells a read-only conversation to open the writable session", async () => {
    const world = new FakeCodexWorld();
    const view = mount(await startedCodex(world, { executablePath: null, conversationId: THREAD }));
    act(() => world.emitCodex(itemCompleted("t0", askingReply("a1", "Which?", [{ title: "Which branch?", options: ["main"] }]))));
    expect(card(view)!.textContent).toContain("Open the writable session to answer.");
    expect(sendButton(view)).toBeUndefined();
    expect(card(view)!.querySelectorAll("input")).toHaveLength(0);
  });
});
