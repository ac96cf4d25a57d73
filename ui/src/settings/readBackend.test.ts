import { describe, expect, it } from "vitest";
import { checkReadBackendStatus, diagnosticsDescription, INVALID_BACKEND_RESPONSE } from "./readBackend";

const base = { libraryAvailable: true, forceGitCli: false, environmentOverride: false, customGitOverride: false };

describe("the read backend answer", () => {
  it.each([
    ["libgit2 in use", { ...base, backend: "libgit2" }, true],
    ["the CLI forced", { ...base, forceGitCli: true, backend: "cli" }, true],
    ["the CLI without the library", { ...base, libraryAvailable: false, backend: "cli" }, true],
    ["libgit2 claimed without the library", { ...base, libraryAvailable: false, backend: "libgit2" }, false],
    ["libgit2 claimed while forced off", { ...base, forceGitCli: true, backend: "libgit2" }, false],
    ["libgit2 claimed under a custom Git", { ...base, customGitOverride: true, backend: "libgit2" }, false],
    ["libgit2 under an environment override", { ...base, environmentOverride: true, backend: "libgit2" }, true],
    ["an unknown backend", { ...base, backend: "jgit" }, false],
    ["a flag that is not boolean", { ...base, forceGitCli: "false", backend: "cli" }, false],
    ["a missing flag", { libraryAvailable: true, forceGitCli: false, environmentOverride: false, backend: "cli" }, false],
    ["null", null, false],
    ["an array", [], false],
  ] as const)("%s", (_name, answer, valid) => {
    if (valid) expect(checkReadBackendStatus(answer)).toMatchObject({ backend: (answer as { backend: string }).backend });
    else expect(() => checkReadBackendStatus(answer)).toThrow(INVALID_BACKEND_RESPONSE);
  });
});

describe("the diagnostics text", () => {
  it.each([
    [false, /^Save app, terminal.*capped at 5 MB\. Git entries include/],
    [true, /^Diagnostics are enabled for this run by -v\. Git entries include/],
  ] as const)("forced %s", (forced, pattern) => {
    expect(diagnosticsDescription(forced)).toMatch(pattern);
  });
});
