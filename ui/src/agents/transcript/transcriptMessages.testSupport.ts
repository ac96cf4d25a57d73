// Transcript items as the backend sends them, for the transcript's tests.
import type { AgentMessage } from "../../ipc/generated/commandResults";

export function agentMessage(fields: Partial<AgentMessage> & Pick<AgentMessage, "id">): AgentMessage {
  return {
    role: "assistant",
    text: "",
    activityKind: null,
    activityTitle: null,
    activityDetail: null,
    activityOutput: null,
    activityStatus: null,
    activityFiles: [],
    imagePaths: [],
    agentLabel: null,
    agentId: null,
    agentActive: null,
    occurredAt: "",
    ...fields,
  };
}
