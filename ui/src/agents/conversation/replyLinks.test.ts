// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { ConversationMessage } from "./conversationTypes";
import type { FileOpenRequest } from "./linkActions";
import { buttonNamed, click, mountView, settle, type MountedView } from "./conversationView.testSupport";

const reply = (text: string): ConversationMessage => ({ id: "r1", role: "assistant", text });
let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
});

function mountReply(text: string) {
  const opened: FileOpenRequest[] = [];
  view = mountView({
    agent: "claude",
    repositoryPath: "/home/ada/project",
    messages: [reply(text)],
    visible: true,
    onOpenFile: (request) => {
      opened.push(request);
      return true;
    },
  });
  return { view, opened, link: () => view!.host.querySelector(".conversation-markdown a")! };
}

describe("links in a reply", () => {
  it.each([
    ["a repository file at a line", "[main](src/main.ts:42)", [{ path: "src/main.ts", line: 42 }], []],
    ["a file: URL inside the repository", "[main](file:///home/ada/project/src/main.ts)", [{ path: "src/main.ts", line: null }], []],
    ["an inline code path", "See `src/app.tsx:7:2` here", [{ path: "src/app.tsx", line: 7 }], []],
    ["an absolute path outside the repository", "[run](/tmp/run.sh)", [], [["revealLocalFile", { path: "/tmp/run.sh" }]]],
    ["a file: URL outside the repository", "[run](file:///tmp/run.sh)", [], [["revealLocalFile", { path: "/tmp/run.sh" }]]],
    ["an inline absolute path outside", "Open `/etc/hosts`", [], [["revealLocalFile", { path: "/etc/hosts" }]]],
    ["a web address", "[docs](https://example.com/docs)", [], [["openExternalUrl", "https://example.com/docs"]]],
  ])("%s", async (_name, text, opened, calls) => {
    const mounted = mountReply(text);
    click(mounted.link());
    await settle();
    expect(mounted.opened).toEqual(opened);
    expect(mounted.view.backend.calls).toEqual(calls);
  });

  it("reveals a repository file with Ctrl or Cmd instead of opening it", async () => {
    const mounted = mountReply("[main](src/main.ts:42)");
    click(mounted.link(), { ctrlKey: true });
    click(mounted.link(), { metaKey: true });
    await settle();
    expect([mounted.opened, mounted.view.backend.calls]).toEqual([
      [],
      [
        ["revealWorktreeFile", { path: "/home/ada/project", filePath: "src/main.ts" }],
        ["revealWorktreeFile", { path: "/home/ada/project", filePath: "src/main.ts" }],
      ],
    ]);
  });

  it.each([
    ["a path going up", "[up](../secrets.txt)"],
    ["a home path", "`~/notes.md`"],
  ])("refuses %s with a notice", async (_name, text) => {
    const mounted = mountReply(text);
    click(mounted.link());
    await settle();
    expect([mounted.opened, mounted.view.backend.calls]).toEqual([[], []]);
    expect(mounted.view.host.querySelector(".conversation-notice")?.textContent).toContain("File links from Claude are not openable from this view yet.");
  });

  it("never lets a click navigate the web view", () => {
    const mounted = mountReply("[docs](https://example.com)");
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    mounted.link().dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe("copy buttons", () => {
  it("copies a code block without its prompt marks and reads Copied", async () => {
    const mounted = mountReply("```sh\n$ npm test\n❯ make\nplain $ line\n```");
    const button = buttonNamed(mounted.view.host, "Copy code")!;
    click(button);
    await settle();
    expect(mounted.view.backend.calls).toEqual([["copyText", "npm test\nmake\nplain $ line"]]);
    expect(button.textContent).toBe("Copied");
  });

  it("copies inline code as it is", async () => {
    const mounted = mountReply("Run `$ npm test` now");
    click(buttonNamed(mounted.view.host, "Copy"));
    await settle();
    expect(mounted.view.backend.calls).toEqual([["copyText", "$ npm test"]]);
  });
});
