// A reply of the agent or of a sub-agent: a created commit or pull-request message as its card,
// anything else rendered from Markdown; a sub-agent's reply carries its pill.
import { useContext, type ReactNode } from "react";
import { parseCommitAnswer, parsePullRequestAnswer } from "../requests/messageRequestTexts";
import { AGENT_NAMES } from "./agentNames";
import { ConversationActionsContext } from "./conversationActions";
import type { ConversationMessage } from "./conversationTypes";
import { MarkdownReply } from "./MarkdownReply";
import { CreatedMessageCard } from "./MessageCards";
import { MessageTime } from "./MessageTime";
import { SubagentPill } from "./SubagentPill";
import { subagentMark } from "./subagentMark";

function createdMessage(repositoryPath: string, text: string) {
  const pullRequest = parsePullRequestAnswer(repositoryPath, text);
  if (pullRequest) return { kind: "pullRequest" as const, message: pullRequest };
  const commit = text.includes("{") ? parseCommitAnswer(repositoryPath, text) : null;
  return commit ? { kind: "commit" as const, message: commit } : null;
}

export function AssistantReply({ message, animates = false, extra }: { message: ConversationMessage; animates?: boolean; extra?: ReactNode }) {
  const { agent, repositoryPath } = useContext(ConversationActionsContext);
  const text = message.presentationText ?? message.text;
  const created = createdMessage(repositoryPath, text);
  const pill = message.agent ? subagentMark(message.agent.label, message.observedAgentActive === true) : null;
  const author = message.postStop && agent === "codex" ? "Codex · post-stop output" : AGENT_NAMES[agent];
  return (
    <article className={`conversation-message is-assistant${pill ? " is-subagent" : ""}`} data-message-id={message.id}>
      <header className="conversation-message-heading">
        {pill ? (
          <>
            {agent === "claude" && <span className="conversation-author">Subagent report</span>}
            <SubagentPill mark={pill} />
          </>
        ) : (
          <span className="conversation-author">{author}</span>
        )}
        <MessageTime occurredAt={message.occurredAt} />
      </header>
      {created ? <CreatedMessageCard answer={created} /> : <MarkdownReply text={text} animates={animates} />}
      {extra}
    </article>
  );
}
