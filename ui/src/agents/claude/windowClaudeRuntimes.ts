// The window's Claude runtimes, all on the window's own backend, storage and events.
import { ClaudeRuntimes } from "./claudeRuntimes";
import { windowRuntimePorts } from "./claudeRuntimeDefaults";

export const claudeRuntimes = new ClaudeRuntimes(windowRuntimePorts);
