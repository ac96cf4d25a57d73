// The run-workflow form in the side panel: a branch or tag, the inputs its workflow file
// declares, the warning about unpushed commits, and the dispatch.
import { useCallback, useEffect, useRef, useState } from "react";
import { dispatchHostingWorkflow, inlineFailureText, planWorkflowBranchPush, queryWorkflowDispatchDefinition, queryWorkflowDispatchTags, type WorkflowBranchPushPlan } from "../ipc";
import { pushRemotesFor } from "../ipc/hostingUrls";
import { pushPlannedBranch } from "./branchPush";
import { FormLoadFailure, SideFormPanel } from "./SideFormPanel";
import { repositoryAt } from "./repositoryAt";
import { branchChoices, dispatchValues, fullReference, initialValue, inputField, pushWarning, referenceNote, type EnvironmentsState, type InputField, type ReferenceKind } from "./dispatchForm";
import type { WorkflowDispatchDefinition } from "./hostingRecords";
import { loadWorkflowEnvironments } from "./hostingService";
import { hostingViews, type WorkflowFormRequest } from "./hostingViews";
import { parseWorkflowInputs } from "./workflowInputs";

const OTHER = "\u0000other";

type Inputs = { state: "loading" } | { state: "failed"; error: string } | { state: "loaded"; fields: InputField[] };

interface ReferenceList {
  names: string[];
  complete: boolean;
}

export function WorkflowFormPanel({ request, side }: { request: WorkflowFormRequest; side: "left" | "right" }) {
  const [running, setRunning] = useState(false);
  return (
    <SideFormPanel title={`Run ${request.workflow.name}`} repository={request.repository} closeLabel="Close workflow dialog" side={side} busy={running}>
      <WorkflowDispatchForm key={`${request.repository}#${request.workflow.id}`} request={request} running={running} setRunning={setRunning} />
    </SideFormPanel>
  );
}

function WorkflowDispatchForm({ request, running, setRunning }: { request: WorkflowFormRequest; running: boolean; setRunning(value: boolean): void }) {
  const { repository, workflow } = request;
  const [definition, setDefinition] = useState<WorkflowDispatchDefinition | null>(null);
  const [definitionError, setDefinitionError] = useState<string | null>(null);
  const [kind, setKind] = useState<ReferenceKind>("branch");
  const [branch, setBranch] = useState("");
  const [tag, setTag] = useState("");
  const [free, setFree] = useState<Record<ReferenceKind, boolean>>({ branch: false, tag: false });
  const [tags, setTags] = useState<ReferenceList | null>(null);
  const [tagsLoading, setTagsLoading] = useState(false);
  const [tagsError, setTagsError] = useState<string | null>(null);
  const [inputs, setInputs] = useState<Inputs>({ state: "loading" });
  const [inputsAttempt, setInputsAttempt] = useState(0);
  const [values, setValues] = useState<Record<string, string>>({});
  const [error, setError] = useState<string | null>(null);
  const [warning, setWarning] = useState<{ text: string; plan: WorkflowBranchPushPlan } | null>(null);

  const loadDefinition = useCallback(() => {
    setDefinitionError(null);
    queryWorkflowDispatchDefinition({ repository, workflowId: workflow.id, reference: null }).then(
      (answer) => {
        const loaded = answer;
        setDefinition(loaded);
        setBranch(request.currentBranch || loaded.defaultBranch);
      },
      (failure: unknown) => setDefinitionError(inlineFailureText(failure)),
    );
  }, [repository, workflow.id, request.currentBranch]);
  useEffect(loadDefinition, [loadDefinition]);

  const loadTags = useCallback(() => {
    setTagsLoading(true);
    setTagsError(null);
    queryWorkflowDispatchTags({ repository }).then(
      (answer) => {
        const listed = answer;
        const names = listed.references.map((reference) => reference.name);
        setTags({ names, complete: listed.referencesComplete });
        setTag((current) => current || names[0] || "");
        setFree((current) => ({ ...current, tag: names.length === 0 && !listed.referencesComplete }));
        setTagsLoading(false);
      },
      (failure: unknown) => {
        setTagsError(inlineFailureText(failure));
        setFree((current) => ({ ...current, tag: true }));
        setTagsLoading(false);
      },
    );
  }, [repository]);

  const chooseKind = (next: ReferenceKind) => {
    setKind(next);
    setError(null);
    setWarning(null);
    if (next === "tag" && tags === null && !tagsLoading) loadTags();
  };

  const name = (kind === "branch" ? branch : tag).trim();
  const reference = name === "" ? null : fullReference(kind, name);
  useEffect(() => {
    if (!definition || reference === null) return;
    let current = true;
    setInputs({ state: "loading" });
    const timer = setTimeout(() => {
      queryWorkflowDispatchDefinition({ repository, workflowId: workflow.id, reference }).then(
        async (answer) => {
          const parsed = parseWorkflowInputs(answer.workflowYaml);
          if (!parsed.ok) {
            if (current) setInputs({ state: "failed", error: parsed.error });
            return;
          }
          let environments: EnvironmentsState = { kind: "loading" };
          if (parsed.inputs.some((input) => input.type === "environment")) {
            environments = await loadWorkflowEnvironments(repository).then(
              (loaded): EnvironmentsState => ({ kind: "loaded", environments: loaded }),
              (failure: unknown): EnvironmentsState => ({ kind: "failed", error: inlineFailureText(failure) }),
            );
          }
          if (!current) return;
          const fields = parsed.inputs.map((input) => inputField(input, environments));
          setInputs({ state: "loaded", fields });
          setValues(Object.fromEntries(fields.map((field) => [field.input.name, initialValue(field)])));
        },
        (failure: unknown) => {
          if (current) setInputs({ state: "failed", error: `Could not load inputs for ${name}. ${inlineFailureText(failure)}` });
        },
      );
    }, free[kind] ? 400 : 0);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [definition, reference, inputsAttempt]); // eslint-disable-line react-hooks/exhaustive-deps


  const dispatch = async (values: Record<string, string | number | boolean>) => {
    if (reference === null) return;
    const requestedAt = Date.now();
    const answer = await dispatchHostingWorkflow({ repository, workflowId: workflow.id, reference, inputs: values });
    request.onDispatched({ reference: name, requestedAt, runUrl: typeof answer === "string" ? answer : null });
    hostingViews.closeForm();
  };

  const run = async (mode: "check" | "push" | "anyway") => {
    if (inputs.state !== "loaded") return;
    setError(null);
    if (name === "") {
      setError(`Choose a ${kind}.`);
      return;
    }
    const checked = dispatchValues(
      inputs.fields.map((field) => field.input),
      values,
    );
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setRunning(true);
    try {
      if (mode === "check" && kind === "branch") {
        const remote = pushRemotesFor(repositoryAt(request.path)?.remotes ?? [], "github", repository)[0];
        if (!remote) {
          setError("No push remote matches this workflow repository.");
          return;
        }
        const plan = await planWorkflowBranchPush({ path: request.path, branch: name, remote });
        if (plan?.needsPush) {
          setWarning({ text: pushWarning(plan, name), plan });
          return;
        }
      }
      if (mode === "push" && warning) {
        await pushPlannedBranch(request.path, warning.plan);
      }
      setWarning(null);
      await dispatch(checked.values);
    } catch (failure) {
      setError(inlineFailureText(failure));
    } finally {
      setRunning(false);
    }
  };

  if (definitionError) {
    return <FormLoadFailure error={definitionError} onRetry={loadDefinition} />;
  }
  if (!definition) return <p className="hosting-form-body sidebar-note">Loading workflow inputs…</p>;

  const list: ReferenceList = kind === "branch" ? { names: branchChoices(definition.references, request.currentBranch, definition.defaultBranch), complete: definition.referencesComplete } : (tags ?? { names: [], complete: true });
  const freeEntry = free[kind] || (kind === "tag" && tagsError !== null);
  const setName = kind === "branch" ? setBranch : setTag;
  const canRun = inputs.state === "loaded" && !tagsLoading && !running && name !== "";

  return (
    <form
      className="hosting-form-body"
      onSubmit={(event) => {
        event.preventDefault();
        void run("check");
      }}
    >
      <fieldset className="hosting-form-references">
        <legend>Branch or tag</legend>
        <div
          className="segmented"
          role="tablist"
          onKeyDown={(event) => {
            if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
              event.preventDefault();
              chooseKind(kind === "branch" ? "tag" : "branch");
            }
          }}
        >
          <button type="button" role="tab" aria-selected={kind === "branch"} aria-pressed={kind === "branch"} disabled={running} onClick={() => chooseKind("branch")}>
            Branches
          </button>
          <button type="button" role="tab" aria-selected={kind === "tag"} aria-pressed={kind === "tag"} disabled={running} onClick={() => chooseKind("tag")}>
            Tags
          </button>
        </div>
        {kind === "tag" && tagsError && (
          <p className="hosting-form-error" role="alert">
            {`Could not load tags. Enter a tag name manually. ${tagsError}`}{" "}
            <button type="button" className="secondary small" onClick={loadTags}>
              Retry
            </button>
          </p>
        )}
        {!(kind === "tag" && tagsError) && (
          <select
            aria-label={kind === "branch" ? "Branch" : "Tag"}
            disabled={running || (kind === "tag" && tagsLoading)}
            value={freeEntry ? OTHER : name}
            onChange={(event) => {
              const value = event.currentTarget.value;
              setWarning(null);
              if (value === OTHER) {
                setFree((current) => ({ ...current, [kind]: true }));
                setName("");
              } else {
                setFree((current) => ({ ...current, [kind]: false }));
                setName(value);
              }
            }}
          >
            {kind === "tag" && tagsLoading && <option value="">Loading tags…</option>}
            {!tagsLoading && list.names.length === 0 && <option value="">{`No ${kind === "branch" ? "branches" : "tags"} available`}</option>}
            {list.names.map((entry) => (
              <option key={entry} value={entry}>
                {entry}
              </option>
            ))}
            {!list.complete && <option value={OTHER}>{`Other ${kind}…`}</option>}
          </select>
        )}
        {freeEntry && (
          <label>
            {kind === "branch" ? "Branch name" : "Tag name"}
            <input type="text" value={name} disabled={running} spellCheck={false} onChange={(event) => setName(event.currentTarget.value)} />
          </label>
        )}
        {name !== "" && <p className="hosting-form-note">{referenceNote(kind, name, list.complete)}</p>}
      </fieldset>
      {inputs.state === "loading" && name !== "" && <p className="sidebar-note">Loading workflow inputs…</p>}
      {inputs.state === "failed" && (
        <div>
          <p className="hosting-form-error" role="alert">
            {inputs.error}
          </p>
          <button type="button" className="secondary small" onClick={() => setInputsAttempt((attempt) => attempt + 1)}>
            Retry loading inputs
          </button>
        </div>
      )}
      {inputs.state === "loaded" && inputs.fields.length > 0 && (
        <fieldset className="hosting-form-inputs">
          <legend className="hosting-form-group-title">Inputs</legend>
          {inputs.fields.map((field) => (
            <InputControl key={field.input.name} field={field} value={values[field.input.name] ?? ""} disabled={running} onChange={(value) => setValues((current) => ({ ...current, [field.input.name]: value }))} />
          ))}
        </fieldset>
      )}
      {warning && (
        <div className="hosting-form-warning" role="alert">
          <p>{warning.text}</p>
          <div className="hosting-form-actions">
            <button type="button" className="primary" disabled={running} onClick={() => void run("push")}>
              Push first
            </button>
            <button type="button" className="secondary" disabled={running} onClick={hostingViews.closeForm}>
              Cancel
            </button>
            <button type="button" className="secondary" disabled={running} onClick={() => void run("anyway")}>
              Run anyway
            </button>
          </div>
        </div>
      )}
      {error && (
        <p className="hosting-form-error" role="alert">
          {error}
        </p>
      )}
      {!warning && (
        <div className="hosting-form-actions">
          {running && <span className="spinner" aria-hidden="true" />}
          <button type="submit" className="primary" disabled={!canRun}>
            Run workflow
          </button>
        </div>
      )}
    </form>
  );
}

function InputControl({ field, value, disabled, onChange }: { field: InputField; value: string; disabled: boolean; onChange(value: string): void }) {
  const { input, options, note } = field;
  const id = useRef(`workflow-input-${input.name}`).current;
  let control;
  if (input.type === "boolean") {
    control = (
      <select id={id} value={value} disabled={disabled} onChange={(event) => onChange(event.currentTarget.value)}>
        <option value="">Use default</option>
        <option value="true">True</option>
        <option value="false">False</option>
      </select>
    );
  } else if (options.length > 0) {
    control = (
      <select id={id} value={value} disabled={disabled} onChange={(event) => onChange(event.currentTarget.value)}>
        {!input.required && <option value="">Use default</option>}
        {options.map((option) => (
          <option key={option} value={option}>
            {option}
          </option>
        ))}
      </select>
    );
  } else {
    control = <input id={id} type={input.type === "number" ? "number" : "text"} value={value} disabled={disabled} spellCheck={false} onChange={(event) => onChange(event.currentTarget.value)} />;
  }
  return (
    <div className="hosting-form-input">
      <label htmlFor={id}>
        {input.name}
        {input.required && (
          <span className="hosting-form-required" title="Required">
            {" *"}
          </span>
        )}
      </label>
      {input.description && <p className="hosting-form-note">{input.description}</p>}
      {note && <p className="hosting-form-note">{note}</p>}
      {control}
    </div>
  );
}
