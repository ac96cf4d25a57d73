// @vitest-environment jsdom
import { act, createElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { AgentAttachment } from "../../ipc";
import type { AttachmentBackend } from "../composer/attachmentBackend";
import { ConversationBackendContext } from "../conversation/conversationBackend";
import { recordingBackend } from "../conversation/conversationView.testSupport";
import { agentMessage } from "../transcript/transcriptMessages.testSupport";
import { composerText as composerOf, pressKey, render, sendButton as sendButtonOf, typeInto, unmountView } from "../session/agentView.testSupport";
import { skillsList, THREAD, threadResumed } from "./codexFixtures.testSupport";
import type { CodexSessionController } from "./codexSession";
import { chosenSkill, codexSkillItems, codexSlashListing } from "./codexSlashItems";
import { CodexView } from "./CodexView";
import { FakeCodexWorld, settle, startedCodex } from "./fakeCodexRuntime.testSupport";

afterEach(unmountView);

/** The store answers the files dropped from the desktop as these attachments. */
function droppedStore(stored: AgentAttachment[]): AttachmentBackend {
  return {
    saveAgentClipboardImage: () => Promise.reject(new Error("not used")),
    saveAgentFileAttachment: () => Promise.reject(new Error("not used")),
    saveAgentDroppedAttachments: () => Promise.resolve(stored),
    attachAgentClipboardImage: () => Promise.resolve(null),
    preview: (bytes) => `blob:${bytes.join(",")}`,
    releasePreview: () => undefined,
    now: () => 0,
  };
}

const mount = (controller: CodexSessionController, attachmentBackend: AttachmentBackend = droppedStore([])) =>
  render(createElement(CodexView, { controller, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null, attachmentBackend }));

const composerText = (view: HTMLElement) => composerOf(view, "codex");
const sendButton = (view: HTMLElement) => sendButtonOf(view, "codex");
const type = (view: HTMLElement, text: string) => typeInto(composerText(view), text);
const key = (view: HTMLElement, init: KeyboardEventInit) => pressKey(composerText(view), init);

async function dropFromDesktop(view: HTMLElement, uris: string) {
  const drop = new Event("drop", { bubbles: true, cancelable: true });
  Object.defineProperty(drop, "dataTransfer", { value: { files: [], types: ["text/uri-list"], getData: (type: string) => (type === "text/uri-list" ? uris : "") } });
  await act(async () => {
    composerText(view).dispatchEvent(drop);
    await settle();
  });
}

const SHOT = { kind: "image", path: "/store/shot.png", name: "shot.png", mimeType: "image/png", bytes: [9] };
const REPORT = { kind: "file", path: "/store/agent-file-3-4-report.pdf", name: "report.pdf", mimeType: "application/pdf", bytes: null };

describe("attachments in the Codex composer", () => {
  it.each([
    ["an image alone", [SHOT], "", "", ["/store/shot.png"]],
    ["an image and a file with text", [SHOT, REPORT], "Compare these", "Compare these\n\n[Attached file: /store/agent-file-3-4-report.pdf]", ["/store/shot.png"]],
    ["a file alone", [REPORT], "", "[Attached file: /store/agent-file-3-4-report.pdf]", []],
  ])("sends %s: images as paths, files as lines of the text", async (_case, stored, typed, text, imagePaths) => {
    const world = new FakeCodexWorld();
    const view = mount(await startedCodex(world), droppedStore(stored));
    expect(sendButton(view).disabled).toBe(true);
    await dropFromDesktop(view, "file:///home/me/shot.png\nfile:///home/me/report.pdf");
    type(view, typed);
    expect(sendButton(view).disabled).toBe(false);
    key(view, { key: "Enter" });
    await act(settle);
    expect((world.codexNamed("sendCodexTurn") as { text: string; imagePaths: string[] }[]).map((args) => [args.text, args.imagePaths])).toEqual([[text, imagePaths]]);
    expect(view.querySelector("[aria-label='Remove image'], [aria-label='Remove file']")).toBeNull();
  });

  it("drops a removed image from the next message", async () => {
    const world = new FakeCodexWorld();
    const view = mount(await startedCodex(world), droppedStore([SHOT]));
    await dropFromDesktop(view, "file:///home/me/shot.png");
    act(() => view.querySelector<HTMLButtonElement>("button[aria-label='Remove image']")!.click());
    type(view, "No picture after all");
    key(view, { key: "Enter" });
    await act(settle);
    expect((world.codexNamed("sendCodexTurn") as { imagePaths: string[] }[]).map((args) => args.imagePaths)).toEqual([[]]);
  });
});

describe("the images of a Codex user message", () => {
  const thumbnails = (view: HTMLElement) => [...view.querySelectorAll(".is-user .conversation-images img")].map((image) => image.getAttribute("src"));
  const withStore = (controller: CodexSessionController) =>
    render(
      createElement(
        ConversationBackendContext.Provider,
        { value: recordingBackend() },
        createElement(CodexView, { controller, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null }),
      ),
    );

  it("shows the previews of the images sent from the composer", async () => {
    const world = new FakeCodexWorld();
    const view = mount(await startedCodex(world), droppedStore([SHOT]));
    await dropFromDesktop(view, "file:///home/me/shot.png");
    type(view, "What is wrong here?");
    key(view, { key: "Enter" });
    await act(settle);
    expect(view.querySelector(".is-user .conversation-user-text")?.textContent).toBe("What is wrong here?");
    expect(thumbnails(view)).toEqual(["blob:9"]);
  });

  it("reads the previews of a resumed thread's images from the attachment store", async () => {
    const world = new FakeCodexWorld();
    world.sessionImages["Fix the build"] = ["/store/stored.png"];
    const view = withStore(await startedCodex(world, { conversationId: THREAD }));
    const user = { type: "userMessage", id: "u1", content: [{ type: "text", text: "Fix the build" }, { type: "localImage", path: "/tmp/shot.png" }] };
    await act(async () => {
      world.emitCodex(threadResumed([{ id: "turn-1", items: [user] }]));
      await settle();
    });
    expect(view.querySelector(".is-user .conversation-user-text")?.textContent).toBe("Fix the build");
    expect(thumbnails(view)).toEqual(["blob:preview-of-/tmp/shot.png", "blob:preview-of-/store/stored.png"]);
  });

  it("reads the previews of the stored transcript's images from the attachment store", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("readAgentSessionMessages", { revision: 2, messages: [agentMessage({ id: "u1", role: "user", text: 'Compare <image path="/tmp/a.png"></image>', imagePaths: ["/tmp/b.png"] })] });
    const controller = await startedCodex(world, { conversationId: THREAD });
    const view = withStore(controller);
    await act(settle);
    expect(view.querySelector(".is-user .conversation-user-text")?.textContent).toBe("Compare");
    expect(thumbnails(view)).toEqual(["blob:preview-of-/tmp/a.png", "blob:preview-of-/tmp/b.png"]);
  });
});

describe("the Codex slash menu", () => {
  const session = [{ skills: [{ name: "review", path: "/s/review/SKILL.md", description: "Review the changes" }] }];
  const local = [
    { name: "review", path: "/s/review/SKILL.md", description: "Local copy", kind: "skill" },
    { name: "deploy", path: "/repo/.codex/skills/deploy/SKILL.md", description: "Ships it", kind: "skill" },
    { name: "init", path: "/repo/.codex/prompts/init.md", description: "Sets up", kind: "prompt" },
  ];

  it("lists the session's and the folder's skills once, and makes the chosen one the message's skill", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("listLocalAgentCommands", local);
    const controller = await startedCodex(world);
    const view = mount(controller);
    act(() => world.emitCodex(skillsList(session)));
    type(view, "/");
    await act(settle);
    type(view, "/d");
    await act(settle);
    expect(world.codexNamed("listLocalAgentCommands")).toEqual([{ provider: "codex", cwd: "/repo" }]);
    const menu = view.querySelector("[aria-label='Codex skills']")!;
    expect([...menu.querySelectorAll(".slash-menu-name")].map((name) => name.textContent)).toEqual(["/deploy"]);
    type(view, "/re");
    expect([...menu.querySelectorAll("[role='option']")].map((row) => row.textContent)).toEqual(["/reviewSkillsReview the changes"]);
    key(view, { key: "Enter" });
    expect(composerText(view).value).toBe("");
    expect(view.querySelector(".codex-skill-chip")?.textContent).toBe("/review");
    expect(view.querySelector("[aria-label='Codex skills']")).toBeNull();
    expect(world.codexNamed("sendCodexTurn")).toEqual([]);
    act(() => sendButton(view).click());
    await act(settle);
    expect((world.codexNamed("sendCodexTurn") as { text: string; options: { skill: unknown } }[]).map((args) => [args.text, args.options.skill])).toEqual([["", { name: "review", path: "/s/review/SKILL.md" }]]);
  });

  it.each([
    ["d", true, ["deploy"], false],
    ["zzz", true, [], false],
    ["", false, ["review", "deploy"], true],
  ])("for %j (skills reported: %s) lists %j, loading: %s", (query, loaded, names, loading) => {
    const skills = [
      { id: "skill:/s/review/SKILL.md", name: "review", path: "/s/review/SKILL.md", description: "Review the changes" },
      { id: "skill:/d/SKILL.md", name: "deploy", path: "/d/SKILL.md", description: "Ships it" },
    ];
    const listing = codexSlashListing(query, codexSkillItems(skills), loaded);
    expect([listing.items.map((item) => item.name), listing.loading, listing.emptyText]).toEqual([names, loading, "No matching skills"]);
  });

  it("chooses only items that stand for a skill file", () => {
    expect(chosenSkill({ id: "skill:/d/SKILL.md", name: "deploy", group: "Skills", description: "", path: "/d/SKILL.md" })).toEqual({ name: "deploy", path: "/d/SKILL.md" });
    expect(chosenSkill({ id: "command:init", name: "init", group: "Commands", description: "" })).toBeNull();
  });
});
