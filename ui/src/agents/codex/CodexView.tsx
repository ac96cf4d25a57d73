// A Codex tab as the column shows it: the conversation with its request cards (an "Always allow"
// answer offers "Only once") and the questions asked in replies, the error line (or the rate-limit card), the status line, the
// pinned plan, and below it the queue and the composer with its settings, pills, context and
// usage meters; a read-only notice instead when Codex cannot write here.
import { useCallback, useMemo, type ReactNode } from "react";
import { windowAttachmentBackend, type AttachmentBackend } from "../composer/attachmentBackend";
import type { SlashMenuSource } from "../composer/useSlashMenu";
import { ConversationView } from "../conversation/ConversationView";
import type { ConversationMessage, ImageAttachment } from "../conversation/conversationTypes";
import type { FileOpenRequest } from "../conversation/linkActions";
import { changeOriginBlocked } from "../conversation/conversationOrigin";
import { ConversationLine } from "../session/ConversationLine";
import { useAgentView } from "../session/useAgentView";
import { PlanCard } from "../conversation/PlanCard";
import { ClaudeRequestCard } from "../claude/ClaudeRequestCard";
import { QueuedMessages } from "../claude/QueuedMessages";
import { RateLimitCard } from "../claude/RateLimitCard";
import { RateLimitMeters } from "../claude/RateLimitMeters";
import { remainingTone } from "../claude/rateLimits";
import { ReadOnlyNotice } from "../claude/ReadOnlyNotice";
import { ALWAYS_ALLOW, codexApprovalChoices } from "./codexAnswers";
import { asyncQuestionsId, questionsAnswered } from "./codexAsyncQuestions";
import { AsyncQuestionsCard } from "./AsyncQuestionsCard";
import { CodexComposer } from "./CodexComposer";
import type { CodexSessionController } from "./codexSession";
import { codexModelLabel, contextIndicator } from "./codexSettings";
import { CodexSettingsMenu } from "./CodexSettingsMenu";
import { chosenSkill, codexSkillItems, codexSlashListing } from "./codexSlashItems";
import { CodexStartSurface } from "./CodexStartSurface";
import { CodexStatusLine } from "./CodexStatusLine";
import "../claude/claude.css";
import "./codex.css";

export const ONLY_ONCE_LABEL = "Only once";

interface Props {
  controller: CodexSessionController;
  repositoryPath: string;
  originName: string;
  sessionName: string;
  visible: boolean;
  earlierConversations: ReactNode;
  onOpenFile?: (request: FileOpenRequest) => Promise<boolean>;
  attachmentBackend?: AttachmentBackend;
}

export function CodexView({ controller, repositoryPath, originName, sessionName, visible, earlierConversations, onOpenFile, attachmentBackend = windowAttachmentBackend }: Props) {
  const { snapshot, send, comment, followRequest, focusComposer, onVisible, onChangesApplied, pendingIds, queueProps, composerProps } = useAgentView(controller);
  const { conversation, readOnly, settings } = snapshot;
  const setImages = useCallback((images: readonly ImageAttachment[]) => controller.setImages(images), [controller]);
  const loadLocalSkills = useCallback(() => void controller.loadLocalSkills(), [controller]);
  const skillItems = useMemo(() => codexSkillItems(conversation.skills), [conversation.skills]);
  const { skillsLoaded } = conversation;
  const slash = useMemo<SlashMenuSource>(
    () => ({
      listing: (query) => codexSlashListing(query, skillItems, skillsLoaded),
      onFirstOpen: loadLocalSkills,
      choose: (item) => {
        const skill = chosenSkill(item);
        if (skill === null) return null;
        controller.setSkill(skill);
        return "";
      },
    }),
    [skillItems, skillsLoaded, loadLocalSkills, controller],
  );

  const renderInteraction = (message: ConversationMessage) => {
    const interaction = message.interaction;
    if (!interaction) return null;
    const answer = (result: unknown) => void controller.answer(interaction, result).catch(() => undefined);
    const steer = readOnly ? undefined : (text: string) => void controller.steerInstead(interaction, text).catch(() => undefined);
    const onlyOnce =
      snapshot.savedRules.includes(interaction.id) && message.resolution === ALWAYS_ALLOW ? (
        <div className="claude-card-buttons">
          <button type="button" className="secondary small" onClick={() => void controller.onlyOnce(interaction)}>
            {ONLY_ONCE_LABEL}
          </button>
        </div>
      ) : null;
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
        approvalChoices={codexApprovalChoices}
        afterResolution={onlyOnce}
      />
    );
  };

  const renderAsyncQuestions = (message: ConversationMessage) => (
    <AsyncQuestionsCard
      messageId={message.id}
      questions={message.asyncQuestions ?? []}
      answered={questionsAnswered(conversation.messages, message.id)}
      readOnly={readOnly !== null}
      sending={snapshot.responding.includes(asyncQuestionsId(message.id))}
      onSend={(text) => void controller.answerQuestions(message.id, text)}
      onVisible={onVisible}
    />
  );

  const statusLine = snapshot.starting || conversation.sending ? <CodexStatusLine conversation={conversation} starting={snapshot.starting} now={controller.now} /> : null;
  const empty = conversation.messages.length === 0;
  const model = conversation.models.find((candidate) => candidate.id === (settings.model === "default" ? conversation.sessionModel : settings.model));
  const context = contextIndicator(conversation.contextUsed, conversation.contextWindow, model);
  return (
    <div className="claude-view codex-view">
      {conversation.threadId && <ConversationLine originName={originName} conversationId={conversation.threadId} originBlocked={changeOriginBlocked({ turn: conversation.sending, starting: snapshot.starting, request: conversation.pending.length > 0 })} />}
      {readOnly && <ReadOnlyNotice mode={readOnly} sessionName={sessionName} conversationId={conversation.threadId} onRetry={() => controller.retryWrite()} />}
      <ConversationView
        agent="codex"
        repositoryPath={repositoryPath}
        messages={conversation.messages}
        visible={visible}
        renderInteraction={renderInteraction}
        renderAsyncQuestions={renderAsyncQuestions}
        onHunkRevise={readOnly ? undefined : send}
        onComment={readOnly ? undefined : comment}
        onOpenFile={onOpenFile}
        onChangesApplied={onChangesApplied}
        error={conversation.rateLimited ? null : conversation.error}
        statusLine={statusLine}
        working={conversation.sending}
        threadDelegations={conversation.delegations}
        emptyState={<CodexStartSurface originName={originName} rateLimits={snapshot.rateLimits} earlierConversations={earlierConversations} />}
        followRequest={followRequest}
        modelLabel={codexModelLabel}
      />
      {empty && statusLine && <div className="conversation-status-line">{statusLine}</div>}
      {conversation.plan && <div className="codex-pinned-plan">{<PlanCard steps={conversation.plan.steps} />}</div>}
      {conversation.rateLimited && <RateLimitCard limits={snapshot.rateLimits} />}
      {!readOnly && (
        <>
          <QueuedMessages {...queueProps} agent="codex" paused={snapshot.queuePaused} onSend={(id) => controller.sendQueued(id)} />
          <CodexComposer
            {...composerProps}
            onImages={setImages}
            skill={snapshot.skill}
            onRemoveSkill={() => controller.setSkill(null)}
            requestPending={conversation.pending.length > 0}
            slash={slash}
            attachmentBackend={attachmentBackend}
          >
            <CodexSettingsMenu
              settings={settings}
              models={conversation.models}
              onMode={(mode) => controller.setMode(mode)}
              onModel={(id) => controller.setModel(id)}
              onEffort={(effort) => controller.setEffort(effort)}
              onApproval={(approval) => controller.setApproval(approval)}
            />
            {settings.collaborationMode === "plan" && <span className="claude-pill">Plan</span>}
            {context && (
              <span className={`claude-context tone-${remainingTone(context.remaining)}`} title={context.title}>
                {context.text}
              </span>
            )}
            <RateLimitMeters limits={snapshot.rateLimits} />
          </CodexComposer>
        </>
      )}
    </div>
  );
}
