// A message of the user: its recognised card or its text (attachment markers taken out), the
// images and files it shared, and the model and effort it was sent with.
import { sharedFileName, splitAttachmentMarkers } from "./attachments";
import { visibleUserText } from "./conversationRows";
import type { ConversationMessage } from "./conversationTypes";
import { ImageAttachments } from "./ImageAttachments";
import { InvokedCommandCard, MessageRequestCard, ResponseReferenceCard } from "./MessageCards";
import { MessageTime } from "./MessageTime";
import { recogniseUserMessage, type RecognisedMessage } from "./recognisedMessages";
import { ReviewContextCard } from "./ReviewContextCard";

function cardLabel(recognised: RecognisedMessage | null): string {
  switch (recognised?.kind) {
    case "reviewContext":
      return "Review context";
    case "responseReference":
      return "Response reference";
    case "messageRequest":
      return recognised.pullRequest ? "Pull request message" : "Commit message";
    default:
      return "You";
  }
}

/** The settings a message was sent with: the model (or "default") and the effort in parentheses. */
export function requestSettingsText(message: ConversationMessage, modelLabel?: (model: string) => string): string | null {
  if (message.requestModel == null && message.requestEffort == null) return null;
  const model = message.requestModel ? (modelLabel?.(message.requestModel) ?? message.requestModel) : "default";
  return message.requestEffort ? `${model} (${message.requestEffort})` : model;
}

function RecognisedCard({ recognised, running }: { recognised: RecognisedMessage; running: boolean }) {
  switch (recognised.kind) {
    case "reviewContext":
      return <ReviewContextCard context={recognised} />;
    case "responseReference":
      return <ResponseReferenceCard reference={recognised} />;
    case "messageRequest":
      return <MessageRequestCard request={recognised} running={running} />;
    case "invokedCommand":
      return <InvokedCommandCard command={recognised.command} />;
  }
}

export function UserMessage({ message, requestRunning, modelLabel }: { message: ConversationMessage; requestRunning: boolean; modelLabel?: (model: string) => string }) {
  const { text, images, files } = splitAttachmentMarkers(visibleUserText(message));
  const recognised = recogniseUserMessage(text);
  const settings = requestSettingsText(message, modelLabel);
  return (
    <article className="conversation-message is-user" data-message-id={message.id}>
      <header className="conversation-message-heading">
        <span className="conversation-author">{cardLabel(recognised)}</span>
        {settings && <span className="conversation-request-settings">{settings}</span>}
        <MessageTime occurredAt={message.occurredAt} />
      </header>
      {recognised ? <RecognisedCard recognised={recognised} running={requestRunning} /> : text && <div className="conversation-user-text">{text}</div>}
      <ImageAttachments attached={message.imageAttachments ?? []} paths={images} />
      {files.length > 0 && (
        <ul className="conversation-shared-files" aria-label="Files shared in this message">
          {files.map((path) => (
            <li key={path} title={path}>
              {sharedFileName(path)}
            </li>
          ))}
        </ul>
      )}
    </article>
  );
}
