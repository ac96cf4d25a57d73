// The window's Codex runtimes, all on the window's own backend, storage and events.
import { TabRuntimes } from "../claude/claudeRuntimes";
import { codexRuntimePorts } from "./codexRuntimeDefaults";
import { CodexSessionController, type CodexTabInfo } from "./codexSession";

export const codexRuntimes = new TabRuntimes<CodexTabInfo, CodexSessionController>((info, workspace) => new CodexSessionController(info, codexRuntimePorts(workspace)));
