import { describe, expect, it } from "vitest";
import { localCommandsOf } from "../composer/slashItems";
import { chosenCommandText, claudeSlashItems, claudeSlashListing } from "./claudeSlashItems";
import { completesMcpCommand, findServer, mcpCompletions, mcpServerEntry, mcpServersOf, parseMcpCommand, preselectedServer } from "./mcpServers";
import { parsePluginCommand, PLUGIN_HELP_TEXT } from "./pluginCommand";
import { needsSignIn } from "./signIn";

describe("/plugin in the Claude composer", () => {
  it("has its help text", () => {
    expect(PLUGIN_HELP_TEXT).toBe(
      "Manage Claude plugins from this composer:\n\n/plugin marketplace add <owner/repository>\n/plugin install <plugin>@<marketplace>\n\nThis app uses Claude Code's plugin CLI because Claude's interactive /plugin command is unavailable in agent sessions.",
    );
  });

  it.each([
    ["/plugin", { kind: "help" }],
    ["  /PLUGIN  ", { kind: "help" }],
    ["/plugin install", { kind: "help" }],
    ["/plugin install a@b c", { kind: "help" }],
    ["/plugin marketplace add", { kind: "help" }],
    ["/plugin remove x", { kind: "help" }],
    ["/plugin install formatter@tools", { kind: "run", operation: "install", target: "formatter@tools", command: "claude plugin install formatter@tools" }],
    ["/Plugin INSTALL Formatter@Tools", { kind: "run", operation: "install", target: "Formatter@Tools", command: "claude plugin install Formatter@Tools" }],
    ["/plugin marketplace add owner/repo", { kind: "run", operation: "marketplace-add", target: "owner/repo", command: "claude plugin marketplace add owner/repo" }],
    ["/plugin Market ADD owner/repo", { kind: "run", operation: "marketplace-add", target: "owner/repo", command: "claude plugin marketplace add owner/repo" }],
    ["/plugins install x@y", null],
    ["please /plugin install x@y", null],
    ["/pluginx", null],
  ])("%j", (text, parsed) => {
    expect(parsePluginCommand(text)).toEqual(parsed);
  });
});

describe("/mcp in the Claude composer", () => {
  const servers = mcpServersOf([
    { name: "github", status: "connected" },
    { name: "linear", status: "failed" },
    { name: "sentry", status: "disabled" },
    { name: "figma", status: "needs-auth" },
    { name: "", status: "failed" },
    "junk",
  ]);

  it.each([
    ["/mcp", { kind: "open" }],
    ["/MCP  ", { kind: "open" }],
    ["/mcp github", { kind: "select", name: "github" }],
    ["/mcp reconnect linear", { kind: "action", action: "reconnect", name: "linear" }],
    ["/mcp Enable sentry", { kind: "action", action: "enable", name: "sentry" }],
    ["/mcp disable github", { kind: "action", action: "disable", name: "github" }],
    ["/mcp reconnect", { kind: "usage" }],
    ["/mcp github\nmore", { kind: "usage" }],
    ["/mcp github linear", { kind: "usage" }],
    ["/mcpx", null],
    ["tell me about /mcp", null],
  ])("%j", (text, parsed) => {
    expect(parseMcpCommand(text)).toEqual(parsed);
  });

  it("names servers with their states and preselects the first failed one", () => {
    expect(servers.map(mcpServerEntry)).toEqual(["github — Connected", "linear — Not connected", "sentry — Disabled", "figma — Sign-in required"]);
    expect(preselectedServer(servers)).toBe("linear");
    expect(preselectedServer([{ name: "a", status: "connected" }])).toBe("a");
    expect(preselectedServer([])).toBeNull();
    expect(findServer(servers, "GitHub")?.name).toBe("github");
  });

  it.each([
    ["mcp ", ["mcp", "mcp reconnect", "mcp enable", "mcp disable", "mcp github", "mcp linear", "mcp sentry", "mcp figma"]],
    ["mcp re", ["mcp reconnect"]],
    ["mcp li", ["mcp linear"]],
    ["mcp reconnect ", ["mcp reconnect github", "mcp reconnect linear", "mcp reconnect figma"]],
    ["mcp enable ", ["mcp enable sentry"]],
    ["mcp disable ", ["mcp disable github", "mcp disable linear", "mcp disable sentry", "mcp disable figma"]],
    ["mcp reconnect li", ["mcp reconnect linear"]],
    ["mcp github x", []],
  ])("completes %j", (query, names) => {
    expect(mcpCompletions(query, servers).map((item) => item.name)).toEqual(names);
  });

  it("runs a whole command when chosen and continues after an action word", () => {
    const chosen = mcpCompletions("mcp ", servers.slice(0, 1)).map((item) => [item.name, completesMcpCommand(item)]);
    expect(chosen).toEqual([
      ["mcp", true],
      ["mcp reconnect", false],
      ["mcp enable", false],
      ["mcp disable", false],
      ["mcp github", true],
    ]);
    expect(mcpCompletions("mcp reconnect ", servers).map(completesMcpCommand)).toEqual([true, true, true]);
  });

  it("describes the completions", () => {
    expect(mcpCompletions("mcp ", servers.slice(0, 1)).map((item) => item.description)).toEqual([
      "Open the server picker",
      "Reconnect a server in this session",
      "Enable a server in this session",
      "Disable a server in this session",
      "Connected",
    ]);
  });
});

describe("the Claude slash menu", () => {
  const local = localCommandsOf([
    { name: "review", path: "/u/.claude/commands/review.md", description: "Review the branch", kind: "command" },
    { name: "pdf", path: "/u/.claude/skills/pdf", description: "Read PDF files", kind: "skill" },
    { name: "mcp", path: "/u/.claude/commands/mcp.md", description: "Shadow", kind: "command" },
  ]);
  const all = claudeSlashItems(["/compact", "review", "mcp", "compact"], local);

  it("lists mcp first, then the session's commands and the local ones merged by name", () => {
    expect(all.map((item) => [item.name, item.group, item.description])).toEqual([
      ["mcp", "Commands", "Reconnect and manage this session’s MCP servers"],
      ["compact", "Commands", ""],
      ["review", "Commands", "Review the branch"],
      ["pdf", "Skills", "Read PDF files"],
    ]);
  });

  it.each([
    ["", false, ["mcp", "compact", "review", "pdf"], ""],
    ["pd", false, ["pdf"], ""],
    ["xyz", true, [], "Loading skills and commands…"],
    ["xyz", false, [], "No matching commands or skills"],
  ])("the query %j (loading %s) lists %j", (query, loading, names, shown) => {
    const listing = claudeSlashListing(query, all, loading, { servers: [], loading: false, error: null });
    expect(listing.items.map((item) => item.name)).toEqual(names);
    if (shown) expect(listing.loading ? "Loading skills and commands…" : listing.emptyText).toBe(shown);
  });

  it.each([
    [{ servers: null, loading: true, error: null }, "Loading MCP servers…"],
    [{ servers: [], loading: false, error: null }, "No matching MCP servers. Send /mcp to open the server picker."],
    [{ servers: null, loading: false, error: "session not ready" }, "Could not load MCP servers: session not ready. Send /mcp to open the server picker and retry."],
  ])("while /mcp is typed with %j it says %j", (mcp, text) => {
    const listing = claudeSlashListing("mcp reconnect ", all, false, mcp);
    expect(listing).toEqual({ items: [], loading: false, emptyText: text });
  });

  it("puts the command and a blank in place of the query", () => {
    expect(chosenCommandText(all[2])).toBe("/review ");
  });
});

describe("Claude's sign-in", () => {
  it.each([
    ["Failed to authenticate. API Error: 401", true],
    ["OAuth session expired", true],
    ["authentication required", true],
    ["Not Authenticated", true],
    ["You are not logged in. Run claude /login", true],
    ["Claude Code is disabled or its executable is unavailable", false],
    [null, false],
  ])("%j asks for a sign-in: %s", (error, asks) => {
    expect(needsSignIn(error)).toBe(asks);
  });
});
