// A Claude tab as the column shows it: the conversation with its request cards, the error line
// (or the rate-limit card), the status line, and below it the queue and the composer with its
// settings, pills and usage meters; a read-only notice instead when Claude cannot write here.
import { useCallback, useEffect, useMemo, type ReactNode } from "react";
import { windowAttachmentBackend, type AttachmentBackend } from "../composer/attachmentBackend";
import type { SlashMenuSource } from "../composer/useSlashMenu";
import { ConversationView } from "../conversation/ConversationView";
import type { ConversationMessage } from "../conversation/conversationTypes";
import type { FileOpenRequest } from "../conversation/linkActions";
import { changeOriginBlocked } from "../conversation/conversationOrigin";
import { ConversationLine } from "../session/ConversationLine";
import { useAgentView } from "../session/useAgentView";
import { AgentStartSurface } from "../transcript/AgentStartSurface";
import { ClaudeComposer } from "./ClaudeComposer";
import { storedDelegations } from "./delegationStore";
import { ClaudeRequestCard } from "./ClaudeRequestCard";
import { chosenCommandText, CLAUDE_SLASH_PREFIXES, claudeSlashItems, claudeSlashListing } from "./claudeSlashItems";
import { McpServersCard } from "./McpServersCard";
import { completesMcpCommand } from "./mcpServers";
import { needsSignIn } from "./signIn";
import { SignInCard } from "./SignInCard";
import type { ClaudeSessionController } from "./claudeSession";
import { modelLabel } from "./claudeSettings";
import { ClaudeSettingsMenu } from "./ClaudeSettingsMenu";
import { ClaudeStatusLine } from "./ClaudeStatusLine";
import { QueuedMessages } from "./QueuedMessages";
import { RateLimitCard } from "./RateLimitCard";
import { RateLimitMeters } from "./RateLimitMeters";
import { ReadOnlyNotice } from "./ReadOnlyNotice";
import "./claude.css";

export const APPROVAL_PENDING_PILL = "Approval change pending";
export const APPROVAL_PENDING_TITLE = "The approval setting takes effect after Claude's current turn or pending request finishes.";

interface Props {
  controller: ClaudeSessionController;
  repositoryPath: string;
  originName: string;
  /** The tab's label, naming the conversation in the read-only notice. */
  sessionName: string;
  visible: boolean;
  earlierConversations: ReactNode;
  /** Opens a repository file of the conversation in the review; false when it could not. */
  onOpenFile?: (request: FileOpenRequest) => Promise<boolean>;
  /** Where the composer's attachments are saved; the backend's store unless given. */
  attachmentBackend?: AttachmentBackend;
}

export function ClaudeView({ controller, repositoryPath, originName, sessionName, visible, earlierConversations, onOpenFile, attachmentBackend = windowAttachmentBackend }: Props) {
  const { snapshot, send, comment, followRequest, focusComposer, onVisible, onChangesApplied, pendingIds, queueProps, composerProps, draft } = useAgentView(controller);
  const { conversation, readOnly, settings } = snapshot;
  const loadLocalCommands = useCallback(() => controller.loadLocalCommands(), [controller]);
  const allCommands = useMemo(() => claudeSlashItems(conversation.commands, snapshot.localCommands ?? []), [conversation.commands, snapshot.localCommands]);
  const { mcp } = snapshot;
  const localLoading = snapshot.localCommands === null;
  const slash = useMemo<SlashMenuSource>(
    () => ({
      spacedPrefixes: CLAUDE_SLASH_PREFIXES,
      listing: (query) => claudeSlashListing(query, allCommands, localLoading, mcp),
      onFirstOpen: loadLocalCommands,
      choose: (item) => {
        if (!completesMcpCommand(item)) return chosenCommandText(item);
        controller.submit(`/${item.name}`);
        return "";
      },
    }),
    [allCommands, localLoading, mcp, loadLocalCommands, controller],
  );
  // Typing "/mcp " completes server names: the list is loaded for it.
  const typingMcp = /^\/mcp\s/i.test(draft);
  useEffect(() => {
    if (typingMcp) controller.mcp.wantList();
  }, [typingMcp, controller]);
  const signIn = needsSignIn(conversation.error) && !conversation.rateLimited;
  // A delegation is stored when its task starts: the list is read again when the messages change.
  const { conversationId, messages } = conversation;
  const delegations = useMemo(() => (messages.length >= 0 ? storedDelegations(conversationId) : []), [conversationId, messages]);

  const renderInteraction = (message: ConversationMessage) => {
    const interaction = message.interaction;
    if (!interaction) return null;
    const answer = (result: unknown) => void controller.answer(interaction, result).catch(() => undefined);
    const steer = readOnly ? undefined : (text: string) => void controller.steerInstead(interaction, text).catch(() => undefined);
    return (
      <ClaudeRequestCard
        message={message}
        pending={pendingIds.has(interaction.id)}
        responding={snapshot.responding.includes(interaction.id)}
        error={snapshot.answerErrors[interaction.id] ?? null}
        onAnswer={answer}
        onSteer={steer}
        onVisible={onVisible}
        focusComposer={focusComposer}
      />
    );
  };

  const working = conversation.sending && conversation.pending.length === 0;
  const statusLine = snapshot.starting || working ? <ClaudeStatusLine conversation={conversation} starting={snapshot.starting} now={controller.now} /> : null;
  // The conversation draws the status line under its messages; the start surface has none.
  const empty = conversation.messages.length === 0;
  return (
    <div className="claude-view">
      {conversation.conversationId && <ConversationLine originName={originName} conversationId={conversation.conversationId} originBlocked={changeOriginBlocked({ turn: conversation.sending, starting: snapshot.starting, request: conversation.pending.length > 0 })} />}
      {readOnly && <ReadOnlyNotice mode={readOnly} sessionName={sessionName} conversationId={conversation.conversationId} onRetry={() => controller.retryWrite()} />}
      <ConversationView
        agent="claude"
        repositoryPath={repositoryPath}
        messages={conversation.messages}
        visible={visible}
        renderInteraction={renderInteraction}
        onHunkRevise={readOnly ? undefined : send}
        onComment={readOnly ? undefined : comment}
        onOpenFile={onOpenFile}
        onChangesApplied={onChangesApplied}
        error={conversation.rateLimited || signIn ? null : conversation.error}
        statusLine={statusLine}
        working={conversation.sending}
        emptyState={<AgentStartSurface agent="claude" originName={originName} earlierConversations={earlierConversations} live />}
        followRequest={followRequest}
        modelLabel={modelLabel}
        storedDelegations={delegations}
      />
      {empty && statusLine && <div className="conversation-status-line">{statusLine}</div>}
      {conversation.rateLimited && <RateLimitCard limits={snapshot.rateLimits} />}
      {signIn && conversation.error && (
        <SignInCard
          error={conversation.error}
          signingIn={snapshot.signingIn}
          canSignIn={snapshot.readOnly?.kind !== "disabled"}
          onSignIn={() => void controller.signIn()}
          onRetry={() => controller.retryAfterSignIn()}
        />
      )}
      {!readOnly && mcp.open && (
        <McpServersCard
          state={mcp}
          onSelect={(name) => controller.mcp.select(name)}
          onAct={(action) => void controller.mcp.act(action)}
          onReconnectDisconnected={() => void controller.mcp.reconnectDisconnected()}
          onRefresh={() => void controller.mcp.refresh()}
          onClose={() => controller.mcp.close()}
          focusComposer={focusComposer}
        />
      )}
      {!readOnly && (
        <>
          <QueuedMessages {...queueProps} />
          <ClaudeComposer
            {...composerProps}
            starting={snapshot.starting}
            slash={slash}
            attachmentBackend={attachmentBackend}
          >
            <ClaudeSettingsMenu
              settings={settings}
              models={snapshot.models}
              onModel={(model) => controller.setModel(model)}
              onEffort={(effort) => controller.setEffort(effort)}
              onApproval={(mode) => controller.setPermissionMode(mode)}
              onRecap={(on) => controller.setSessionRecap(on)}
            />
            {snapshot.settingsChanged && (
              <span className="claude-pill" title={APPROVAL_PENDING_TITLE}>
                {APPROVAL_PENDING_PILL}
              </span>
            )}
            {settings.permissionMode === "plan" && <span className="claude-pill">Plan</span>}
            <span className="claude-context">Context —</span>
            <RateLimitMeters limits={snapshot.rateLimits} />
          </ClaudeComposer>
        </>
      )}
    </div>
  );
}
