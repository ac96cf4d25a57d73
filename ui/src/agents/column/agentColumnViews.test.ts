import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { AgentColumn, type AgentColumnSlots } from "./AgentColumn";
import { AgentTabHeader } from "./AgentTabHeader";
import { AgentTitleBarButton } from "./AgentTitleBarButton";
import { CHOICE_DISCLOSURE, CHOICE_TEXT, CHOICE_TITLE } from "./AgentChoicePanel";
import { unavailableText } from "./AgentTabContent";
import { newSessionAgent } from "./newSessionAction";
import { agentPresentation } from "../workspace/defaultAgent";
import { fakeAgentWorkspace } from "../workspace/fakeAgentWorkspace.testSupport";
import type { AvailableAgents, CombinedAgentTab } from "../workspace/agentWorkspaceTypes";

const BOTH: AvailableAgents = { claude: true, claudePath: "/bin/claude", codex: true, codexPath: "/bin/codex" };

// An open column of a repository with both agents installed, unless told otherwise.
function workspaceWith(values: Parameters<typeof fakeAgentWorkspace>[0] = {}) {
  const availableAgents = values.availableAgents === undefined ? BOTH : values.availableAgents;
  return fakeAgentWorkspace({
    columnOpen: true,
    selectedRepositoryPath: "/src/alpha",
    presentation: agentPresentation(availableAgents, null),
    ...values,
    availableAgents,
  });
}

function combinedTab(id: number, fields: Partial<CombinedAgentTab> = {}, tab: Partial<CombinedAgentTab["tab"]> = {}): CombinedAgentTab {
  return {
    tab: { id, label: `Codex ${id}`, agent: "codex", ...tab },
    repositoryPath: "/src/alpha",
    originPath: "/src/alpha",
    label: "new",
    pinned: false,
    status: null,
    ...fields,
  };
}

const slots: AgentColumnSlots = {
  repositoryName: (path) => path.split("/").pop() ?? path,
  earlierConversations: () => createElement("div", { className: "earlier-slot" }, "earlier"),
};

const html = (workspace: ReturnType<typeof fakeAgentWorkspace>) => renderToStaticMarkup(createElement(AgentColumn, { workspace, slots }));

// The markup of one tab of the strip: from its element to the next tab's.
function tabMarkup(markup: string, id: number): string {
  const start = markup.lastIndexOf("<div", markup.indexOf(`data-agent-tab-id="${id}"`));
  const next = markup.indexOf("data-agent-tab-id=", markup.indexOf(`data-agent-tab-id="${id}"`) + 1);
  return markup.slice(start, next < 0 ? undefined : markup.lastIndexOf("<div", next));
}

describe("the agent column", () => {
  it("is not drawn while closed", () => {
    expect(html(workspaceWith({ columnOpen: false }))).toBe("");
  });

  it("shows the agent choice with its texts and only the installed agents", () => {
    const markup = html(
      workspaceWith({
        choicePath: "/src/alpha",
        availableAgents: { claude: false, claudePath: null, codex: true, codexPath: "/bin/codex" },
      }),
    );
    expect(markup).toContain(CHOICE_TITLE);
    expect(markup).toContain(CHOICE_TEXT);
    expect(markup).toContain(CHOICE_DISCLOSURE);
    expect(markup).toContain(">Codex</button>");
    expect(markup).not.toContain(">Claude</button>");
    expect(markup).toContain(">Not now</button>");
    expect(CHOICE_TITLE).toBe("Open an agent session");
    expect(CHOICE_TEXT).toBe("Choose which terminal-native agent to resume for this repository.");
  });

  it.each([
    ["claude", "Claude Code is disabled or unavailable. Configure it in Settings → AI."],
    ["codex", "Codex is disabled or unavailable. Configure it in Settings → AI."],
  ] as const)("says when %s cannot run for a tab without a conversation", (agent, text) => {
    expect(unavailableText(agent)).toBe(text);
    const workspace = workspaceWith({
      availableAgents: { claude: false, claudePath: null, codex: false, codexPath: null },
      tabs: [combinedTab(1, {}, { agent })],
      activeTabId: 1,
    });
    expect(html(workspace)).toContain(text);
  });

  it("shows a Codex conversation live even when its agent is off, and the start surface with the composer otherwise", () => {
    const off = { claude: false, claudePath: null, codex: false, codexPath: null };
    const withId = html(workspaceWith({ availableAgents: off, tabs: [combinedTab(1, {}, { agentSessionId: "abc" })], activeTabId: 1 }));
    expect(withId).toContain("Session ID: abc");
    expect(withId).not.toContain("is disabled or unavailable");
    const fresh = html(workspaceWith({ tabs: [combinedTab(1)], activeTabId: 1 }));
    expect(fresh).toContain("Start a conversation with Codex");
    expect(fresh).toContain("earlier-slot");
    expect(fresh).toContain('placeholder="Message Codex…"');
  });

  it("names the origin of an empty-origin conversation so", () => {
    const markup = html(workspaceWith({ tabs: [combinedTab(1, {}, { agentSessionId: "abc", emptyOrigin: true })], activeTabId: 1 }));
    expect(markup).toContain("<strong>Empty origin</strong>");
  });
});

describe("the column's tab strip", () => {
  const tabs = [
    combinedTab(1, { label: "alpha", status: "running" }),
    combinedTab(2, { label: "notes", pinned: true, status: "scheduled" }),
    combinedTab(3, { label: "new", status: "attention" }),
    combinedTab(4, { label: "done", status: "completed", pinned: true }, { emptyOrigin: true }),
  ];
  const strip = renderToStaticMarkup(createElement(AgentTabHeader, { workspace: workspaceWith({ tabs, activeTabId: 1 }) }));
  const tab = (id: number) => tabMarkup(strip, id);

  it.each([
    [1, "agent-tab active running", "Double-click to rename"],
    [2, "agent-tab pinned", "notes"],
    [3, "agent-tab needs-attention", "new"],
    [4, "agent-tab pinned turn-complete", "done"],
  ])("tab %i has classes %j and title %j", (id, classes, title) => {
    expect(tab(id)).toMatch(new RegExp(`^<div class="${classes}"`));
    expect(tab(id)).toMatch(new RegExp(`class="agent-tab-select" title="${title}"`));
  });

  it("marks a running turn, a scheduled one, and otherwise the agent", () => {
    expect(tab(1)).toContain('aria-label="Turn in progress"');
    expect(tab(2)).toContain('aria-label="Waiting for a scheduled turn"');
    expect(tab(3)).toContain("agent-mark is-codex");
    expect(tab(3)).not.toContain("Turn in progress");
  });

  it("offers pin or unpin, and close except on pinned tabs that have an origin", () => {
    expect([1, 2, 3, 4].map((id) => /agent-tab-pin[^"]*" aria-pressed="\w+" aria-label="([^"]+)"/.exec(tab(id))?.[1])).toEqual([
      "Pin session across repository switches",
      "Unpin session",
      "Pin session across repository switches",
      "Unpin session",
    ]);
    expect([1, 2, 3, 4].map((id) => tab(id).includes("agent-tab-close"))).toEqual([true, false, true, true]);
  });
});

describe("the add button and the title bar", () => {
  const both = { claude: true, claudePath: "c", codex: true, codexPath: "x" };
  const onlyCodex = { claude: false, claudePath: null, codex: true, codexPath: "x" };
  const presentation = (defaultAgentKind: "claude" | "codex" | null) => ({ available: true, defaultAgentKind, defaultAgentLabel: null, options: [] });

  it.each([
    ["agents not known yet", null, null, null],
    ["none installed", { claude: false, claudePath: null, codex: false, codexPath: null }, null, null],
    ["only one installed", onlyCodex, null, "codex"],
    ["both, with a default", both, "claude", "claude"],
    ["both, no default: the choice", both, null, "choose"],
    ["a default that is not installed", onlyCodex, "claude", "codex"],
  ] as const)("%s", (_name, availableAgents, preferred, expected) => {
    expect(newSessionAgent({ availableAgents, presentation: presentation(preferred) })).toBe(expected);
  });

  it.each([
    [false, "Show agent panel"],
    [true, "Hide agent panel"],
  ])("the AI button with the column open %s reads %j, and offers Repo default for two agents", (columnOpen, title) => {
    const markup = renderToStaticMarkup(createElement(AgentTitleBarButton, { workspace: workspaceWith({ columnOpen }) }));
    expect(markup).toContain(`title="${title}"`);
    expect(markup).toContain('aria-label="Repo default"');
  });

  it("is absent without an installed agent", () => {
    const workspace = workspaceWith({ presentation: { available: false, defaultAgentKind: null, defaultAgentLabel: null, options: [] } });
    expect(renderToStaticMarkup(createElement(AgentTitleBarButton, { workspace }))).toBe("");
  });
});
