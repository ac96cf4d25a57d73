// One entry of the conversation, drawn by its role; a delegated task's activities nest in its card.
import { memo, type ReactNode } from "react";
import { ActivityCard } from "./ActivityCard";
import { AssistantReply } from "./AssistantReply";
import type { ConversationRow } from "./conversationRows";
import type { ConversationMessage } from "./conversationTypes";
import { PlanCard } from "./PlanCard";
import { UserMessage } from "./UserMessage";

export interface ItemRenderers {
  renderInteraction?: (message: ConversationMessage) => ReactNode;
  renderAsyncQuestions?: (message: ConversationMessage) => ReactNode;
  modelLabel?: (model: string) => string;
}

function Item({ row, renderers }: { row: ConversationRow; renderers: ItemRenderers }) {
  const { message } = row;
  switch (message.role) {
    case "user":
      return <UserMessage message={message} requestRunning={row.requestRunning} modelLabel={renderers.modelLabel} />;
    case "assistant":
      return <AssistantReply message={message} animates={row.animates} extra={message.asyncQuestions?.length ? renderers.renderAsyncQuestions?.(message) : undefined} />;
    case "activity":
      if (!message.activity) return null;
      return (
        <ActivityCard
          activity={message.activity}
          occurredAt={message.occurredAt}
          running={message.observedAgentActive}
          nested={row.children.length > 0 ? row.children.map((child) => <ConversationItem key={child.message.id} row={child} renderers={renderers} />) : undefined}
        />
      );
    case "interaction":
      return (
        <div className="conversation-interaction" data-request-id={message.interaction?.id ?? message.id}>
          {renderers.renderInteraction?.(message)}
        </div>
      );
    case "status":
      return (
        <p className="conversation-status" data-message-id={message.id}>
          {message.text}
        </p>
      );
    case "plan":
      return <PlanCard steps={message.plan ?? []} />;
  }
}

const sameRow = (left: ConversationRow, right: ConversationRow): boolean =>
  left.message === right.message &&
  left.requestRunning === right.requestRunning &&
  left.animates === right.animates &&
  left.children.length === right.children.length &&
  left.children.every((child, index) => sameRow(child, right.children[index]));

/** Rows the provider draws into (request cards, asynchronous questions) follow its state. */
const drawnByProvider = (row: ConversationRow): boolean => row.message.role === "interaction" || (row.message.asyncQuestions?.length ?? 0) > 0 || row.children.some(drawnByProvider);

/** Drawn again only when its message or its nested rows change, or a renderer it uses. */
export const ConversationItem = memo(
  Item,
  (before, after) =>
    sameRow(before.row, after.row) &&
    (before.renderers === after.renderers || (!drawnByProvider(after.row) && before.renderers.modelLabel === after.renderers.modelLabel)),
);
