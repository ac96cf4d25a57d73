// The line above a conversation that has an id: where it started and its session id.
export function ConversationLine({ originName, conversationId }: { originName: string; conversationId: string }) {
  return (
    <div className="agent-conversation-line">
      <span className="agent-conversation-origin">
        Conversation origin: <strong>{originName}</strong>
      </span>
      <span className="agent-conversation-id" title={conversationId}>
        Session ID: {conversationId}
      </span>
    </div>
  );
}
