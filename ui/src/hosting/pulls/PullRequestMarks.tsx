// A commit's merged pull requests in the history's details cell; each opens on GitHub.
import { inlineFailureText, openHostingUrl } from "../../ipc";
import { workspace } from "../../store/workspace";
import type { CommitPullRequestMark } from "./mergedMarks";
import "./pullRequests.css";

export function PullRequestMarks({ marks }: { marks: readonly CommitPullRequestMark[] }) {
  return (
    <>
      {marks.map((mark) => (
        <button
          key={mark.url}
          type="button"
          className={`commit-pull-request${mark.stale ? " stale" : ""}`}
          title={mark.title}
          onClick={(event) => {
            event.stopPropagation();
            openHostingUrl(mark.url).catch((failure: unknown) => workspace.setError(inlineFailureText(failure)));
          }}
          onDoubleClick={(event) => event.stopPropagation()}
        >
          {mark.text}
        </button>
      ))}
    </>
  );
}
