// The agents' names as the conversation texts write them.
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

export const AGENT_NAMES: Record<AgentKind, string> = { claude: "Claude", codex: "Codex" };
