// The small cards of recognised messages: a comment on part of a reply, a commit or pull-request
// request (with a spinner while the agent works on it), the message the agent created for one,
// and an invoked slash command.
import type { GeneratedCommitMessage, GeneratedPullRequestMessage } from "../requests/messageRequestTexts";
import { messageRequestDetail, type MessageRequest, type ResponseReference } from "./recognisedMessages";

export function ResponseReferenceCard({ reference }: { reference: ResponseReference }) {
  return (
    <div className="conversation-card conversation-response-reference">
      <span className="conversation-field-name">Response excerpt</span>
      <blockquote className="conversation-card-quote">{reference.excerpt}</blockquote>
      <span className="conversation-field-name">Reply</span>
      <p className="conversation-card-note">{reference.reply}</p>
    </div>
  );
}

export function MessageRequestCard({ request, running }: { request: MessageRequest; running: boolean }) {
  return (
    <div className="conversation-card conversation-message-request">
      <strong>{request.pullRequest ? "Generate pull request message" : "Generate commit message"}</strong>
      <span className="conversation-card-note">{messageRequestDetail(request)}</span>
      {running && <span className="spinner" aria-label="Working" />}
    </div>
  );
}

export function CreatedMessageCard({ answer }: { answer: { kind: "commit"; message: GeneratedCommitMessage } | { kind: "pullRequest"; message: GeneratedPullRequestMessage } }) {
  const title = answer.kind === "commit" ? answer.message.subject : answer.message.title;
  return (
    <div className="conversation-card conversation-created-message">
      <span className="conversation-field-name">{answer.kind === "commit" ? "Created commit message" : "Created pull request message"}</span>
      <strong className="conversation-created-subject">{title}</strong>
      {answer.message.description && <p className="conversation-created-description">{answer.message.description}</p>}
    </div>
  );
}

export function InvokedCommandCard({ command }: { command: string }) {
  return (
    <div className="conversation-card conversation-invoked-command">
      <span className="conversation-field-name">Invoked command</span>
      <code>{command}</code>
    </div>
  );
}
