// Reading Claude Code's stored transcript of the conversation to catch what the stream did not
// deliver: once when a session starts on a known conversation, half a second after sub-agent
// activity (with a sub-agent scan), and every second while another program writes it. Reads
// never overlap; failures stay silent.
import type { AgentMessage } from "../../ipc/generated/commandResults";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import type { Clock, SessionCommands } from "../session/sessionPorts";
import { FOLLOW_REFRESH_MS } from "./readOnlyMode";

export const SUBAGENT_REFRESH_MS = 500;

export class TranscriptRefresh {
  private revision: number | null = null;
  private reading = false;
  private soon: unknown = null;
  private following: unknown = null;
  private ended = false;

  constructor(
    private readonly readMessages: SessionCommands["readMessages"],
    private readonly clock: Clock,
    private readonly conversationId: () => string | null,
    private readonly merge: (messages: AgentMessage[]) => void,
    private readonly agent: AgentKind = "claude",
  ) {}

  async read(subagentScan: boolean): Promise<void> {
    const id = this.conversationId();
    if (id === null || this.reading || this.ended) return;
    this.reading = true;
    try {
      const reply = await this.readMessages({ agent: this.agent, sessionId: id, knownRevision: this.revision, forceSubagentScan: subagentScan });
      if (this.ended || !reply) return;
      this.revision = reply.revision;
      if (reply.messages.length > 0) this.merge(reply.messages);
    } catch {
      // The transcript is a second source; its failures show nothing.
    } finally {
      this.reading = false;
    }
  }

  /** A read with a sub-agent scan shortly; asking again meanwhile changes nothing. */
  readSoon(): void {
    if (this.soon !== null || this.ended) return;
    this.soon = this.clock.setTimeout(() => {
      this.soon = null;
      void this.read(true);
    }, SUBAGENT_REFRESH_MS);
  }

  follow(): void {
    if (this.following !== null || this.ended) return;
    this.following = this.clock.setInterval(() => void this.read(false), FOLLOW_REFRESH_MS);
  }

  stopFollowing(): void {
    if (this.following === null) return;
    this.clock.clearInterval(this.following);
    this.following = null;
  }

  end(): void {
    this.ended = true;
    this.clock.clearTimeout(this.soon);
    this.stopFollowing();
  }
}
