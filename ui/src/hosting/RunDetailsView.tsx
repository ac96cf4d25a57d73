// A workflow run over the graph pane: its summary, re-runs, the job graph, the jobs with their
// steps and the excerpt of a job's log.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { inlineFailureText, queryHostingJobLog, queryHostingRunDetails, rerunHostingWorkflowRun } from "../ipc";
import { Icon } from "../common/icons";
import { hostingKey } from "./hostingCache";
import type { HostingJobLog, HostingRunDetails, WorkflowJob, WorkflowStep } from "./hostingRecords";
import { openOnGitHub } from "./HostingSections";
import { hostingViews, type RunDetailsRequest } from "./hostingViews";
import { buildJobGraph, dependencyText, nodeTone, NODE_HEIGHT, NODE_WIDTH, type JobGraph } from "./jobGraph";
import { cleanJobLog } from "./jobLog";
import { isDelayed, pendingActions, reconcilePendingActions, type PendingRerun } from "./pendingActions";
import { canRerun, defaultJob, hasFailedJob, jobsMessage, stateLabel } from "./runDetailsModel";
import { elapsedBetween, isActiveRun, runDuration } from "./runHelpers";
import { dateTimeText } from "../common/shownDates";

const RELOAD_MS = 10_000;

function jobElapsed(item: Pick<WorkflowJob | WorkflowStep, "startedAt" | "completedAt">, now: number): string {
  if (!item.startedAt) return "—";
  return elapsedBetween(item.startedAt, item.completedAt ?? undefined, now);
}

function startedText(details: HostingRunDetails): string {
  const started = details.run.startedAt;
  const date = started ? new Date(started) : null;
  return date && !Number.isNaN(date.getTime()) ? `Started: ${dateTimeText(date)}` : "Started: Not started";
}

export function RunDetailsView({ request }: { request: RunDetailsRequest }) {
  const { repository, runId } = request;
  const [details, setDetails] = useState<HostingRunDetails | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [now, setNow] = useState(Date.now);
  const [rerun, setRerun] = useState<PendingRerun | null>(null);
  const [rerunError, setRerunError] = useState<string | null>(null);
  const [selectedJob, setSelectedJob] = useState<number | null>(null);
  const [log, setLog] = useState<{ jobId: number; state: "loading" | "loaded" | "failed"; log?: HostingJobLog; error?: string } | null>(null);
  const sources = useRef<{ workflowSource: string | null; reusableWorkflowSources: Record<string, string> } | null>(null);
  const sequence = useRef(0);

  const load = useCallback(() => {
    const mine = ++sequence.current;
    setLoading(true);
    queryHostingRunDetails({ provider: "github", repository, runId, includeWorkflowSource: sources.current === null }).then(
      (answer) => {
        if (mine !== sequence.current) return;
        const loaded = answer;
        if (loaded.workflowSource !== null || sources.current === null) sources.current = { workflowSource: loaded.workflowSource, reusableWorkflowSources: loaded.reusableWorkflowSources };
        setDetails({ ...loaded, ...sources.current });
        setError(null);
        setLoading(false);
        setRerun((current) => (current && reconcilePendingActions([current], [{ id: loaded.run.workflowId, name: "", path: "", state: "", url: "", runs: [loaded.run] }]).length === 0 ? null : current));
      },
      (failure: unknown) => {
        if (mine !== sequence.current) return;
        setError(inlineFailureText(failure));
        setLoading(false);
      },
    );
  }, [repository, runId]);

  useEffect(() => {
    sources.current = null;
    setDetails(null);
    setSelectedJob(null);
    setLog(null);
    setRerun(null);
    load();
  }, [load]);

  const active = details !== null && isActiveRun(details.run);
  const moving = active || rerun !== null;
  useEffect(() => {
    if (!moving) return;
    const reload = setInterval(load, RELOAD_MS);
    const clock = setInterval(() => setNow(Date.now()), 1_000);
    return () => {
      clearInterval(reload);
      clearInterval(clock);
    };
  }, [moving, load]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      const target = event.target as HTMLElement | null;
      if (target?.closest(".xterm, input, textarea, select, [contenteditable='true'], [role='dialog'], [role='menu']")) return;
      event.preventDefault();
      hostingViews.closeRunDetails();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const requestRerun = async (mode: "failed" | "all") => {
    if (!details) return;
    setRerunError(null);
    const requestedAt = Date.now();
    try {
      await rerunHostingWorkflowRun({ repository, runId, mode });
      const pending: PendingRerun = { kind: "rerun", runId, workflowId: details.run.workflowId, requestedAt, previousAttempt: details.run.runAttempt, previousUpdatedAt: details.run.updatedAt };
      pendingActions.addRerun(hostingKey("github", repository), pending);
      setRerun(pending);
      setLog(null);
      load();
    } catch (failure) {
      setRerunError(inlineFailureText(failure));
    }
  };

  const jobs = details?.jobs ?? [];
  const selected = jobs.find((job) => job.id === selectedJob) ?? defaultJob(jobs);
  const run = details?.run;
  const graph = details ? buildJobGraph({ jobs, workflowSource: details.workflowSource, reusableWorkflowSources: details.reusableWorkflowSources, runActive: active }) : null;

  const loadLog = (job: WorkflowJob) => {
    setLog({ jobId: job.id, state: "loading" });
    queryHostingJobLog({ provider: "github", repository, runId, jobId: job.id }).then(
      (answer) => setLog({ jobId: job.id, state: "loaded", log: answer }),
      (failure: unknown) => setLog({ jobId: job.id, state: "failed", error: inlineFailureText(failure) }),
    );
  };

  return (
    <section className="run-details" aria-label="Run details">
      <header>
        <div className="run-details-title">
          <h2>{request.workflowName}</h2>
          <p>{`${repository} · ${run?.branch ?? "…"} · ${run?.event ?? "…"} · Run #${runId}`}</p>
        </div>
        {loading && <span className="spinner" aria-hidden="true" />}
        <button type="button" className="icon-button small" aria-label="Refresh run details" title="Refresh run details" disabled={loading} onClick={load}>
          <Icon name="refresh" />
        </button>
        <button type="button" className="secondary small" title="Open run on GitHub" disabled={!run} onClick={() => openOnGitHub(run?.url)}>
          Open on GitHub
        </button>
        <button type="button" className="icon-button small" aria-label="Close run details" title="Close run details" onClick={hostingViews.closeRunDetails}>
          <Icon name="close" />
        </button>
      </header>
      {error && (
        <p className="hosting-form-error run-details-section" role="alert">
          {error}
        </p>
      )}
      {details && run && (
        <>
          <div className="run-details-summary">
            <span className={`run-details-state tone-${nodeTone(run)}`}>{stateLabel(run)}</span>
            <span>{`Duration: ${runDuration(run, now)}`}</span>
            <span>{startedText(details)}</span>
            {(run.runAttempt ?? 1) > 1 && <span>{`Attempt ${run.runAttempt}`}</span>}
            {canRerun(run, now) && rerun === null && (
              <>
                {hasFailedJob(jobs) && (
                  <button type="button" className="secondary small" title="Re-run failed jobs and their dependent jobs using the original commit and ref" onClick={() => void requestRerun("failed")}>
                    Re-run failed jobs
                  </button>
                )}
                <button type="button" className="secondary small" title="Re-run all jobs using the original commit and ref" onClick={() => void requestRerun("all")}>
                  Re-run all jobs
                </button>
              </>
            )}
            {rerun && <span role="status">{isDelayed(rerun, now) ? "Re-run not yet visible. Refresh or check GitHub." : "Re-run requested…"}</span>}
          </div>
          {rerunError && (
            <p className="hosting-form-error run-details-section" role="alert">
              {rerunError}
            </p>
          )}
        </>
      )}
      {(details || loading) && jobsMessage(loading && !details, jobs, details?.jobsComplete ?? true) && <p className="sidebar-note run-details-section">{jobsMessage(loading && !details, jobs, details?.jobsComplete ?? true)}</p>}
      {graph && jobs.length > 0 && <JobGraphPanel graph={graph} selected={selected?.id ?? null} onSelect={setSelectedJob} />}
      {jobs.length > 0 && (
        <div className="run-jobs">
          <div>
            <h3>{`Jobs ${jobs.length}`}</h3>
            <ul aria-label="Jobs">
              {jobs.map((job) => (
                <li key={job.id} data-job-id={job.id}>
                  <button type="button" aria-current={job.id === selected?.id} onClick={() => setSelectedJob(job.id)}>
                    <span className={`hosting-dot tone-${nodeTone(job)}`} aria-hidden="true" />
                    <span className="hosting-workflow-name">{job.name}</span>
                    <span className="run-job-elapsed">{jobElapsed(job, now)}</span>
                  </button>
                </li>
              ))}
            </ul>
          </div>
          {selected && <JobDetail job={selected} now={now} log={log?.jobId === selected.id ? log : null} onLoadLog={() => loadLog(selected)} />}
        </div>
      )}
    </section>
  );
}

function JobDetail({ job, now, log, onLoadLog }: { job: WorkflowJob; now: number; log: { state: "loading" | "loaded" | "failed"; log?: HostingJobLog; error?: string } | null; onLoadLog(): void }) {
  const text = log?.log ? cleanJobLog(log.log.text) : "";
  return (
    <div className="run-job-detail" aria-label={`Job ${job.name}`}>
      <h3>
        {job.name}
        <span className="hosting-state">{`${stateLabel(job)} · ${jobElapsed(job, now)}`}</span>
        {job.url && (
          <button type="button" className="icon-button small" aria-label={`Open ${job.name} on GitHub`} title={`Open ${job.name} on GitHub`} onClick={() => openOnGitHub(job.url)}>
            <Icon name="externalLink" />
          </button>
        )}
      </h3>
      <h3>Steps</h3>
      {job.steps.length === 0 ? (
        <p className="sidebar-note">No steps are available yet.</p>
      ) : (
        <ul aria-label="Steps">
          {job.steps.map((step) => (
            <li key={step.number} className="hosting-run">
              <span className={`hosting-dot tone-${nodeTone(step)}`} aria-hidden="true" />
              <span className="hosting-workflow-name">{step.name}</span>
              <span className="run-job-elapsed">{jobElapsed(step, now)}</span>
            </li>
          ))}
        </ul>
      )}
      <h3>
        Log excerpt
        <button type="button" className="secondary small" disabled={log?.state === "loading"} onClick={onLoadLog}>
          {log ? "Reload log" : "Load log"}
        </button>
      </h3>
      {!log && <p className="sidebar-note">Load this job&apos;s log to inspect its output.</p>}
      {log?.state === "loading" && <span className="spinner" aria-hidden="true" />}
      {log?.state === "failed" && (
        <p className="hosting-form-error" role="alert">
          {log.error}
        </p>
      )}
      {log?.state === "loaded" && (
        <>
          {log.log?.truncated && <p className="hosting-form-note">Showing the last 64 KB of this job log.</p>}
          {text === "" ? <p className="sidebar-note">No log output was returned.</p> : <pre className="run-job-log" aria-label="Job log">{text}</pre>}
        </>
      )}
    </div>
  );
}

const ZOOM_STEP = 1.25;
const ZOOM_MIN = 0.1;
const ZOOM_MAX = 2.5;

function JobGraphPanel({ graph, selected, onSelect }: { graph: JobGraph; selected: number | null; onSelect(id: number): void }) {
  const view = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState<number | null>(null);
  const fit = useCallback(() => {
    const width = view.current?.clientWidth ?? 0;
    setZoom(graph.width > 0 && width > 0 ? Math.min(1, (width - 2) / graph.width) : 1);
  }, [graph.width]);
  useLayoutEffect(() => {
    if (zoom === null) fit();
  }, [zoom, fit]);
  const scale = zoom ?? 1;
  const change = (factor: number) => setZoom(Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, scale * factor)));
  return (
    <div className="run-details-section">
      <h3>
        Job graph
        <span className="hosting-state">{dependencyText(graph)}</span>
        <button type="button" className="icon-button small" aria-label="Fit job graph to width" title="Fit job graph to width" onClick={fit}>
          ⤢
        </button>
        <button type="button" className="icon-button small" aria-label="Zoom out of job graph" title="Zoom out of job graph" onClick={() => change(1 / ZOOM_STEP)}>
          <Icon name="minus" />
        </button>
        <span className="hosting-state">{`${Math.round(scale * 100)}%`}</span>
        <button type="button" className="icon-button small" aria-label="Zoom into job graph" title="Zoom into job graph" onClick={() => change(ZOOM_STEP)}>
          <Icon name="plus" />
        </button>
      </h3>
      {graph.planned && <p className="hosting-form-note">Planned jobs are shown from the workflow file until GitHub reports them.</p>}
      {graph.capped && <p className="hosting-form-note">{`Showing the first ${graph.nodes.filter((node) => node.job).length} jobs in the graph.`}</p>}
      <div className="job-graph-view" ref={view}>
        <svg width={graph.width * scale} height={graph.height * scale} viewBox={`0 0 ${graph.width} ${graph.height}`} role="img" aria-label="Job graph">
          <defs>
            <marker id="job-graph-arrow" viewBox="0 0 8 8" refX="7" refY="4" markerWidth="7" markerHeight="7" orient="auto">
              <path d="M 0 0 L 8 4 L 0 8 z" className="job-graph-arrow" fill="currentColor" />
            </marker>
          </defs>
          {graph.edges.map((edge) => (
            <path key={`${edge.from}>${edge.to}`} className="job-graph-edge" d={edge.path} />
          ))}
          {graph.sourceStubs.map((stub) => (
            <path key={stub} className="job-graph-edge" d={stub} />
          ))}
          {graph.targetStubs.map((stub) => (
            <path key={stub} className="job-graph-edge" d={stub} markerEnd="url(#job-graph-arrow)" />
          ))}
          {graph.nodes.map((node) => (
            <g
              key={node.id}
              className={`job-graph-node tone-${node.tone}${node.job && node.job.id === selected ? " selected" : ""}`}
              transform={`translate(${node.x} ${node.y})`}
              role={node.job ? "button" : undefined}
              tabIndex={node.job ? 0 : undefined}
              aria-label={node.job ? node.name : undefined}
              onClick={() => node.job && onSelect(node.job.id)}
              onKeyDown={(event) => {
                if (node.job && (event.key === "Enter" || event.key === " ")) {
                  event.preventDefault();
                  onSelect(node.job.id);
                }
              }}
            >
              <title>{node.job ? node.name : `${node.name} · Waiting for GitHub to create this job`}</title>
              <rect width={NODE_WIDTH} height={NODE_HEIGHT} rx="6" />
              <text x="10" y="22">
                {node.name.length > 24 ? `${node.name.slice(0, 23)}…` : node.name}
              </text>
              <text x="10" y="40" className="job-graph-detail">
                {node.job ? stateLabel(node.job) : "Planned"}
              </text>
            </g>
          ))}
        </svg>
      </div>
    </div>
  );
}
