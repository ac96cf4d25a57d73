// One agent tab's conversation: the user's messages, the agent's replies rendered from Markdown,
// its actions as cards (with the turn's changes and their hunk actions), requests waiting for the
// user (drawn by the provider), the error and status lines. The list follows its bottom while the
// reader is there. A hidden view renders no message list.
import { useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { inlineFailureText } from "../../ipc";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { AGENT_NAMES } from "./agentNames";
import { AgentRoster } from "./AgentRoster";
import { CommentPopover } from "./CommentPopover";
import { ConversationFindBar, useConversationFind } from "./ConversationFindBar";
import { ConversationActionsContext, type ConversationActions } from "./conversationActions";
import { ConversationBackendContext } from "./conversationBackend";
import { ConversationItem, type ItemRenderers } from "./ConversationItem";
import { conversationRows, type ConversationRow } from "./conversationRows";
import { ConversationScrollContext } from "./conversationScroll";
import type { ConversationHunk, ConversationMessage } from "./conversationTypes";
import { hunkRevision } from "./hunkActions";
import { followLink, type FileOpenRequest } from "./linkActions";
import { linkTarget, unopenableLinkText } from "./linkTargets";
import { messageStamps, stampMessages } from "./messageTimestamps";
import { responseReferenceText } from "./recognisedMessages";
import { copySelection, SelectionMenu, selectionMenuFor, useSelectionKept, type SelectionMenuState } from "./SelectionMenu";
import { sessionRoster, type StoredDelegation, type ThreadDelegation } from "./sessionRoster";
import { useScrollFollow } from "./useScrollFollow";
import { atBottom } from "./scrollFollow";
import "./conversation.css";

export type { FileOpenRequest } from "./linkActions";

export interface ConversationViewProps {
  agent: AgentKind;
  /** The folder the conversation works in; file links inside it open in the review. */
  repositoryPath: string;
  messages: ConversationMessage[];
  /** Hidden views render no message list. */
  visible: boolean;
  /** The provider's answer card for a message of role "interaction". */
  renderInteraction?: (message: ConversationMessage) => ReactNode;
  /** The provider's card for the asynchronous questions of an assistant message. */
  renderAsyncQuestions?: (message: ConversationMessage) => ReactNode;
  /** Sends the comment on an agent change ("Revise"), written as a response reference, as the next message. */
  onHunkRevise?: (text: string) => void;
  /** Sends a comment on selected text, written as a response reference, without scrolling; no selection menu without it. */
  onComment?: (text: string) => void;
  error?: string | null;
  statusLine?: ReactNode;
  /** Opens a repository file in the review; false when it could not (a hunk index no longer there). */
  onOpenFile?: (request: FileOpenRequest) => boolean | void | Promise<boolean | void>;
  /** A hunk action changed the working tree: the provider refreshes its turn changes. */
  onChangesApplied?: () => void;
  /** Backend failures of the view's own actions; without it they show under the conversation. */
  onError?: (message: string) => void;
  /** A turn runs. */
  working?: boolean;
  /** Shown instead of the list while there are no messages and no error (the start surface). */
  emptyState?: ReactNode;
  /** Changes when the user sent a message: the view follows the bottom again. */
  followRequest?: number;
  /** The shown name of a model id in the request settings of user messages. */
  modelLabel?: (model: string) => string;
  /** For the roster of agents: the delegations stored for the conversation, and (Codex) what each receiving thread's sub-agent told. */
  storedDelegations?: readonly StoredDelegation[];
  threadDelegations?: Readonly<Record<string, ThreadDelegation>>;
}

interface Revision {
  filePath: string;
  hunk: ConversationHunk;
  at: { x: number; y: number };
}

interface Comment {
  excerpt: string;
  at: { x: number; y: number };
}

/** Rows keyed by message id, a repeated id made unique by its position. */
function keyedRows(rows: readonly ConversationRow[]): { key: string; row: ConversationRow }[] {
  const seen = new Set<string>();
  return rows.map((row, index) => {
    const key = seen.has(row.message.id) ? `${row.message.id}#${index}` : row.message.id;
    seen.add(row.message.id);
    return { key, row };
  });
}

function lastInteractionId(messages: readonly ConversationMessage[]): string | null {
  for (let index = messages.length - 1; index >= 0; index -= 1) if (messages[index].role === "interaction") return messages[index].id;
  return null;
}

export function ConversationView(props: ConversationViewProps) {
  const { agent, repositoryPath, messages, visible, onOpenFile, onError, onChangesApplied, onHunkRevise, onComment, working = false } = props;
  const backend = useContext(ConversationBackendContext);
  const [known] = useState(messageStamps);
  const stamped = useMemo(() => stampMessages(messages, known, () => new Date().toISOString()), [messages, known]);
  const rows = useMemo(() => keyedRows(conversationRows(stamped, working)), [stamped, working]);
  const { storedDelegations, threadDelegations } = props;
  const roster = useMemo(() => sessionRoster(messages, storedDelegations, threadDelegations), [messages, storedDelegations, threadDelegations]);
  const [notice, setNotice] = useState<string | null>(null);
  const [ownError, setOwnError] = useState<string | null>(null);
  const [revision, setRevision] = useState<Revision | null>(null);
  const [menu, setMenu] = useState<SelectionMenuState | null>(null);
  const [comment, setComment] = useState<Comment | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const closeComment = useCallback(() => setComment(null), []);
  const closeRevision = useCallback(() => setRevision(null), []);
  const [requestResume, setRequestResume] = useState(0);
  const scroller = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const find = useConversationFind(root, scroller, list, visible && messages.length > 0);
  useSelectionKept(list, visible && messages.length > 0);
  const scroll = useScrollFollow(scroller, list, stamped, `${props.followRequest ?? ""}:${requestResume}`);

  const interaction = lastInteractionId(messages);
  useEffect(() => {
    const element = scroller.current;
    if (interaction !== null && element && atBottom(element)) setRequestResume((count) => count + 1);
  }, [interaction]);

  const reportError = useCallback(
    (error: unknown) => {
      const text = inlineFailureText(error);
      if (onError) onError(text);
      else setOwnError(text);
    },
    [onError],
  );

  const openFile = useCallback(
    async (request: FileOpenRequest): Promise<boolean> => {
      if (!onOpenFile) {
        setNotice(unopenableLinkText(agent));
        return false;
      }
      try {
        return (await onOpenFile(request)) !== false;
      } catch (error) {
        reportError(error);
        return false;
      }
    },
    [onOpenFile, agent, reportError],
  );

  const actions = useMemo<ConversationActions>(
    () => ({
      agent,
      repositoryPath,
      working,
      followLink: (href, reveal) =>
        followLink(href, reveal, agent, repositoryPath, {
          openExternalUrl: backend.openExternalUrl,
          revealLocalFile: backend.revealLocalFile,
          revealWorktreeFile: backend.revealWorktreeFile,
          openFile: onOpenFile ? (request) => void openFile(request) : undefined,
          notify: setNotice,
          reportError,
        }),
      openFile,
      revealFile: (filePath) => void backend.revealWorktreeFile({ path: repositoryPath, filePath }).catch(reportError),
      reportError,
      notify: setNotice,
      revise: onHunkRevise
        ? (filePath, hunk, anchor) => setRevision({ filePath, hunk, at: anchor ? { x: anchor.left, y: anchor.bottom + 4 } : { x: 40, y: 40 } })
        : undefined,
      changesApplied: () => onChangesApplied?.(),
    }),
    [agent, repositoryPath, working, backend, onOpenFile, openFile, reportError, onHunkRevise, onChangesApplied],
  );
  const scrollContext = useMemo(() => ({ keepReadingPosition: scroll.keepReadingPosition }), [scroll.keepReadingPosition]);
  const { renderInteraction, renderAsyncQuestions, modelLabel } = props;
  const renderers = useMemo<ItemRenderers>(() => ({ renderInteraction, renderAsyncQuestions, modelLabel }), [renderInteraction, renderAsyncQuestions, modelLabel]);

  const isFileLink = (href: string) => {
    const kind = linkTarget(href, repositoryPath).kind;
    return kind === "repositoryFile" || kind === "localFile";
  };
  const copyMenuSelection = (text: string) =>
    void backend.copyText(text).catch((error: unknown) => backend.alert(`Could not copy selected text: ${inlineFailureText(error)}`));
  const revealLink = (href: string) => {
    const target = linkTarget(href, repositoryPath);
    if (target.kind === "repositoryFile") void backend.revealWorktreeFile({ path: repositoryPath, filePath: target.path }).catch(reportError);
    else if (target.kind === "localFile") void backend.revealLocalFile({ path: target.path }).catch(reportError);
  };

  if (!visible) return null;
  const error = props.error || ownError;
  if (messages.length === 0 && !error && props.emptyState) return <>{props.emptyState}</>;
  const revised = revision ? hunkRevision(revision.filePath, revision.hunk) : null;

  return (
    <ConversationActionsContext.Provider value={actions}>
      <ConversationScrollContext.Provider value={scrollContext}>
        <div ref={root} className="agent-conversation">
          <AgentRoster entries={roster} />
          <ConversationFindBar find={find} />
          <div
            ref={scroller}
            className="conversation-scroller"
            role="log"
            aria-label={`${AGENT_NAMES[agent]} conversation`}
            tabIndex={0}
            {...scroll.handlers}
            onCopy={(event) => copySelection(event, list.current)}
            onContextMenu={(event) => {
              if (!onComment) return;
              const opened = selectionMenuFor(list.current, event.target, { x: event.clientX, y: event.clientY }, isFileLink);
              if (!opened) return;
              event.preventDefault();
              setMenu(opened);
            }}
          >
            <div ref={list} className="conversation-list">
              {rows.map(({ key, row }) => (
                <ConversationItem key={key} row={row} renderers={renderers} />
              ))}
            </div>
          </div>
          {scroll.showsJump && (
            <button type="button" className="conversation-jump" onClick={scroll.jumpToBottom}>
              Scroll to bottom
            </button>
          )}
          {notice && (
            <p className="conversation-notice" role="status">
              {notice}
              <button type="button" aria-label="Dismiss" onClick={() => setNotice(null)}>
                ×
              </button>
            </p>
          )}
          {error && (
            <p className="conversation-error" role="alert">
              {error}
            </p>
          )}
          {props.statusLine && <div className="conversation-status-line">{props.statusLine}</div>}
          {revision && revised && (
            <CommentPopover
              title={`Revise with ${AGENT_NAMES[agent]}`}
              buttonLabel="Revise"
              placeholder="Describe what should change"
              contextLine={revised.contextLine}
              at={revision.at}
              onSubmit={(note) => onHunkRevise?.(responseReferenceText(revised.excerpt, note))}
              onClose={closeRevision}
            />
          )}
          {menu && (
            <SelectionMenu
              menu={menu}
              agentName={AGENT_NAMES[agent]}
              onComment={onComment && menu.markdown !== null ? () => setComment({ excerpt: menu.markdown ?? "", at: menu.at }) : undefined}
              onCopy={() => copyMenuSelection(menu.markdown ?? menu.text ?? "")}
              onReveal={() => menu.href !== null && revealLink(menu.href)}
              onClose={closeMenu}
            />
          )}
          {comment && onComment && (
            <CommentPopover
              title={`Comment to ${AGENT_NAMES[agent]}`}
              buttonLabel="Ask"
              placeholder="type your question here"
              at={comment.at}
              onSubmit={(note) => onComment(responseReferenceText(comment.excerpt, note))}
              onClose={closeComment}
            />
          )}
        </div>
      </ConversationScrollContext.Provider>
    </ConversationActionsContext.Provider>
  );
}
