import { describe, expect, it } from "vitest";
import type { CapabilitySupport, ToolCompatibility, ToolStatus } from "../ipc/generated/commandResults";
import { capabilityLabel, createRequestCounter, ghAvailableIn, installInstructions, setupCardStatus, summaryStatus, type ToolId } from "./toolTexts";

function report(tool: ToolId, status: ToolStatus, capabilities: [string, CapabilitySupport][] = []): ToolCompatibility {
  return {
    tool,
    label: tool,
    status,
    path: status === "missing" ? null : `/bin/${tool}`,
    version: null,
    message: "",
    capabilities: capabilities.map(([id, s]) => ({ id, label: id, status: s, detail: "" })),
  };
}

describe("summaryStatus", () => {
  it.each([
    ["a disabled agent", "claude", report("claude", "detected"), false, null, "Off", "disabled"],
    ["no report yet", "git", undefined, true, null, "Checking…", "unverified"],
    ["no report after a failure", "git", undefined, true, "boom", "Check failed", "unsupported"],
    ["a disabled report", "codex", report("codex", "disabled"), true, null, "Off", "disabled"],
    ["missing", "gh", report("gh", "missing"), true, null, "Not found", "unsupported"],
    ["no version", "git", report("git", "version_unavailable"), true, null, "Version unknown", "unverified"],
    ["an unsupported row", "git", report("git", "detected", [["git_repository_inspection", "supported"], ["x", "unsupported"]]), true, null, "Needs attention", "unsupported"],
    ["an inspected git", "git", report("git", "detected", [["git_repository_inspection", "supported"], ["x", "unverified"]]), true, null, "Available", "supported"],
    ["an uninspected git", "git", report("git", "detected", [["git_repository_inspection", "unverified"], ["x", "supported"]]), true, null, "Not verified", "unverified"],
    ["gh with one verified row", "gh", report("gh", "detected", [["gh_auth_status", "supported"], ["gh_api_json", "unverified"]]), true, null, "Available", "supported"],
    ["an agent with unverified rows", "claude", report("claude", "detected", [["claude_session", "unverified"]]), true, null, "Not verified", "unverified"],
    ["everything supported", "codex", report("codex", "detected", [["codex_handshake", "supported"]]), true, null, "Available", "supported"],
  ] as const)("%s", (_name, tool, value, enabled, error, text, tone) => {
    expect(summaryStatus(tool, value, enabled, error)).toEqual({ text, tone });
  });
});

describe("setupCardStatus", () => {
  it.each([
    ["detected", report("git", "detected"), false, "Detected", "supported"],
    ["a refused path beside a detected git", report("git", "detected"), true, "Needs attention", "unverified"],
    ["disabled", report("codex", "disabled"), false, "Off", "unverified"],
    ["no version", report("gh", "version_unavailable"), false, "Needs attention", "unverified"],
    ["no report", undefined, false, "Not found", "unverified"],
  ] as const)("%s", (_name, value, refused, text, tone) => {
    expect(setupCardStatus(value, refused)).toEqual({ text, tone });
  });
});

describe("capabilityLabel", () => {
  it.each([
    ["codex_handshake", "supported", "Handshake passed"],
    ["claude_handshake", "supported", "Handshake passed"],
    ["claude_handshake", "unverified", "Not verified"],
    ["gh_auth_status", "supported", "Available"],
    ["x", "unsupported", "Unavailable"],
    ["x", "missing", "Unavailable"],
    ["x", "disabled", "Off"],
  ] as const)("%s %s", (id, status, text) => {
    expect(capabilityLabel(id, status)).toBe(text);
  });
});

describe("installInstructions on Linux", () => {
  it.each([
    ["git", ["Debian/Ubuntu: sudo apt install git", "Fedora: sudo dnf install git", "Arch: sudo pacman -S git"]],
    ["gh", ["Follow the official Linux installation instructions for your distribution, then run:", "gh auth login --hostname github.com"]],
    ["codex", ["With Node.js and npm installed:", "npm install -g @openai/codex", "Then run codex to sign in. Official instructions also cover native installers."]],
    ["claude", ["In Terminal: curl -fsSL https://claude.ai/install.sh | bash", "Then run claude to sign in."]],
  ] as const)("%s", (tool, lines) => {
    expect(installInstructions(tool, "linux")).toEqual(lines);
    expect(installInstructions(tool, null)).toEqual(lines);
  });

  it("names gh's login after the Windows and macOS installs", () => {
    expect(installInstructions("gh", "windows")[1]).toBe("Then: gh auth login --hostname github.com");
    expect(installInstructions("gh", "darwin")).toEqual(["With Homebrew: brew install gh", "Then: gh auth login --hostname github.com"]);
  });
});

describe("the newest-request rule", () => {
  it("lets only the last request apply, and none after invalidation", () => {
    const counter = createRequestCounter();
    const first = counter.next();
    const second = counter.next();
    expect([counter.isNewest(first), counter.isNewest(second)]).toEqual([false, true]);
    counter.invalidate();
    expect(counter.isNewest(second)).toBe(false);
  });
});

describe("ghAvailableIn", () => {
  it.each([
    [[report("gh", "missing")], false],
    [[report("gh", "detected")], true],
    [[report("gh", "version_unavailable")], true],
    [[report("git", "detected")], undefined],
  ] as const)("%#", (reports, available) => {
    expect(ghAvailableIn([...reports])).toBe(available);
  });
});
