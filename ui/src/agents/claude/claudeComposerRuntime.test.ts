import { describe, expect, it } from "vitest";
import { turnStarted } from "./claudeFixtures.testSupport";
import { FakeClaudeWorld, settle, startedRuntime } from "./fakeClaudeRuntime.testSupport";
import { PLUGIN_HELP_TEXT } from "./pluginCommand";

const pluginCards = (runtime: Awaited<ReturnType<typeof startedRuntime>>) =>
  runtime
    .getSnapshot()
    .conversation.messages.filter((message) => message.activity?.kind === "plugin")
    .map((message) => message.activity);

describe("plugin commands typed to Claude", () => {
  it("runs an install with Claude Code's CLI, shows its output and never sends it to Claude", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("runClaudePluginCommand");
    const runtime = await startedRuntime(world);
    expect(runtime.submit("/plugin install formatter@tools")).toBe("handled");
    expect(pluginCards(runtime)).toEqual([expect.objectContaining({ kind: "plugin", command: "claude plugin install formatter@tools", output: "Running plugin command…", status: "inProgress" })]);
    expect(world.named("runClaudePluginCommand")).toEqual([{ executablePath: "/usr/bin/claude", cwd: "/repo", operation: "install", target: "formatter@tools" }]);
    world.answers.runClaudePluginCommand = "Installed formatter@tools";
    const gate = world.release("runClaudePluginCommand");
    await gate;
    expect(world.named("sendClaudeTurn")).toEqual([]);
    expect(runtime.getSnapshot().conversation.messages.filter((message) => message.role === "user")).toEqual([]);
  });

  it("shows the CLI's output, and its error as a failed card", async () => {
    const world = new FakeClaudeWorld();
    world.answers.runClaudePluginCommand = "✔ Successfully added marketplace owner/repo";
    const runtime = await startedRuntime(world);
    runtime.submit("/plugin marketplace add owner/repo");
    await settle();
    world.answers.runClaudePluginCommand = new Error("Plugin not found: nope@tools");
    runtime.submit("/plugin install nope@tools");
    await settle();
    expect(pluginCards(runtime).map((card) => [card?.command, card?.output, card?.status])).toEqual([
      ["claude plugin marketplace add owner/repo", "✔ Successfully added marketplace owner/repo", "completed"],
      ["claude plugin install nope@tools", "Plugin not found: nope@tools", "failed"],
    ]);
    expect(world.named("sendClaudeTurn")).toEqual([]);
  });

  it("answers /plugin alone with the help, also while a turn runs, and queues nothing", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("working");
    await settle();
    world.emit(turnStarted());
    expect(runtime.submit("/plugin")).toBe("handled");
    expect(pluginCards(runtime)).toEqual([expect.objectContaining({ output: PLUGIN_HELP_TEXT, status: "completed" })]);
    expect(runtime.getSnapshot().queue).toEqual([]);
    expect(world.named("runClaudePluginCommand")).toEqual([]);
  });
});

describe("the MCP servers of a Claude session", () => {
  const servers = [
    { name: "github", status: "connected" },
    { name: "linear", status: "failed" },
    { name: "sentry", status: "disabled" },
  ];

  it("opens the card on /mcp and preselects the first failed server", async () => {
    const world = new FakeClaudeWorld();
    world.answers.queryClaudeMcpServers = servers;
    const runtime = await startedRuntime(world);
    expect(runtime.submit("/mcp")).toBe("handled");
    await settle();
    expect(runtime.getSnapshot().mcp).toMatchObject({ open: true, servers, selected: "linear", loading: false });
    expect(world.named("queryClaudeMcpServers")).toEqual([{ sessionId: "claude-7" }]);
    expect(world.named("sendClaudeTurn")).toEqual([]);
  });

  it("waits for the session before it loads, then runs the typed action", async () => {
    const world = new FakeClaudeWorld();
    world.answers.queryClaudeMcpServers = servers;
    world.held.add("startClaudeSession");
    const runtime = await startedRuntime(world);
    runtime.submit("/mcp reconnect linear");
    await settle();
    expect(runtime.getSnapshot().mcp).toMatchObject({ open: true, ready: false, servers: null });
    expect(world.named("queryClaudeMcpServers")).toEqual([]);
    await world.release("startClaudeSession");
    await settle();
    expect(world.named("manageClaudeMcpServer")).toEqual([{ sessionId: "claude-7", name: "linear", action: "reconnect" }]);
    expect(runtime.getSnapshot().mcp.notice).toBe("Reconnection requested. Current server states are shown below.");
    expect(world.named("queryClaudeMcpServers")).toHaveLength(2);
  });

  it.each([
    ["/mcp reconnect jira", "Server “jira” is not in this session. Choose a server from the list."],
    ["/mcp reconnect", "Use /mcp to choose a server, or /mcp followed by a server name."],
    ["/mcp github\nplease", "Use /mcp to choose a server, or /mcp followed by a server name."],
  ])("%j says %j and changes nothing", async (text, notice) => {
    const world = new FakeClaudeWorld();
    world.answers.queryClaudeMcpServers = servers;
    const runtime = await startedRuntime(world);
    runtime.submit(text);
    await settle();
    expect(runtime.getSnapshot().mcp.notice).toBe(notice);
    expect(world.named("manageClaudeMcpServer")).toEqual([]);
    expect(world.named("sendClaudeTurn")).toEqual([]);
  });

  it("reconnects every failed server and reports a failed action", async () => {
    const world = new FakeClaudeWorld();
    world.answers.queryClaudeMcpServers = [...servers, { name: "figma", status: "failed" }];
    const runtime = await startedRuntime(world);
    runtime.submit("/mcp");
    await settle();
    await runtime.mcp.reconnectDisconnected();
    expect(world.named("manageClaudeMcpServer")).toEqual([
      { sessionId: "claude-7", name: "linear", action: "reconnect" },
      { sessionId: "claude-7", name: "figma", action: "reconnect" },
    ]);
    expect(runtime.getSnapshot().mcp.notice).toBe("MCP action accepted. Current server states are shown below.");
    world.answers.manageClaudeMcpServer = new Error("MCP server sentry did not answer within 30 s");
    await runtime.mcp.act("enable", "sentry");
    expect(runtime.getSnapshot().mcp).toMatchObject({ notice: null, actionError: "MCP server sentry did not answer within 30 s" });
  });
});

describe("the local commands and the sign-in", () => {
  it("loads the local commands once, for the tab's folder", async () => {
    const world = new FakeClaudeWorld();
    world.answers.listLocalAgentCommands = [{ name: "pdf", path: "/u/.claude/skills/pdf", description: "Read PDFs", kind: "skill" }];
    const runtime = await startedRuntime(world);
    expect(runtime.getSnapshot().localCommands).toBeNull();
    runtime.loadLocalCommands();
    runtime.loadLocalCommands();
    await settle();
    expect(world.named("listLocalAgentCommands")).toEqual([{ provider: "claude", cwd: "/repo" }]);
    expect(runtime.getSnapshot().localCommands).toEqual([{ name: "pdf", path: "/u/.claude/skills/pdf", description: "Read PDFs", kind: "skill" }]);
  });

  it("opens the sign-in with the executable and starts again on retry", async () => {
    const world = new FakeClaudeWorld();
    world.answers.startClaudeSession = new Error("Failed to authenticate. API Error: 401 OAuth session expired");
    const runtime = await startedRuntime(world);
    expect(runtime.getSnapshot().conversation.error).toBe("Failed to authenticate. API Error: 401 OAuth session expired");
    await runtime.signIn();
    expect(world.named("startClaudeLogin")).toEqual([{ executablePath: "/usr/bin/claude" }]);
    world.answers.startClaudeSession = null;
    runtime.retryAfterSignIn();
    await settle();
    expect(world.named("startClaudeSession")).toHaveLength(2);
    expect(runtime.getSnapshot().conversation.error).toBeNull();
  });
});
