// The line above a conversation that has an id: where it started (with the controls that show
// or change its origin) and its session id.
import { ConversationOriginControls } from "../conversation/OriginMenus";

export function ConversationLine({ originName, conversationId, originBlocked = null }: { originName: string; conversationId: string; originBlocked?: string | null }) {
  return (
    <div className="agent-conversation-line">
      <span className="agent-conversation-origin">
        Conversation origin: <ConversationOriginControls fallbackName={originName} blocked={originBlocked} />
      </span>
      <span className="agent-conversation-id" title={conversationId}>
        Session ID: {conversationId}
      </span>
    </div>
  );
}
