import { describe, expect, it } from "vitest";
import { createStartupScreenGate, type StartupScreenInputs } from "./startupScreen";

const idle: StartupScreenInputs = {
  repositoryLoading: false,
  startupSetupPending: false,
  setupOpen: false,
  settingsOpen: false,
  hasActiveRepository: false,
  pullRequestTabActive: false,
  repositoryError: null,
};
const loading = { ...idle, repositoryLoading: true };

describe("the Open dialog at start-up", () => {
  it.each([
    ["opens once loading ends with nothing open", [loading, idle], [false, true]],
    ["waits for start-up setup", [{ ...idle, startupSetupPending: true }, idle], [false, true]],
    ["waits while settings are open", [{ ...idle, settingsOpen: true }, idle], [false, true]],
    ["never opens when a repository came back", [loading, { ...idle, hasActiveRepository: true }, idle], [false, false, false]],
    ["never opens over the pull-request tab", [{ ...idle, pullRequestTabActive: true }, idle], [false, false]],
    ["never opens over a repository error", [{ ...idle, repositoryError: "boom" }, idle], [false, false]],
    ["closing the last tab later does not reopen it", [idle, { ...idle, hasActiveRepository: true }, idle], [true, false, false]],
  ] as const)("%s", (_name, states, answers) => {
    const gate = createStartupScreenGate();
    expect(states.map((state) => gate(state))).toEqual(answers);
  });
});
