// A combo box field of the settings: its label and help text above the input, and the list
// under it: one option a row, its name and a second line. A press in the list keeps the focus
// in the field, so choosing never counts as leaving it.
import { useId, type ReactNode } from "react";

export function useComboBoxIds() {
  const listId = useId();
  const helpId = useId();
  const inputId = `${listId}-input`;
  // What the field's input says about itself and its list.
  const inputProps = (expanded: boolean) => ({
    id: inputId,
    role: "combobox",
    "aria-expanded": expanded,
    "aria-controls": listId,
    "aria-autocomplete": "list" as const,
    "aria-describedby": helpId,
    spellCheck: false,
    autoComplete: "off",
  });
  return { listId, helpId, inputId, inputProps };
}

export function ComboBoxField({ label, help, ids, children }: { label: string; help: string; ids: ReturnType<typeof useComboBoxIds>; children: ReactNode }) {
  return (
    <div className="settings-field combo-box-field">
      <label htmlFor={ids.inputId}>{label}</label>
      <p className="muted" id={ids.helpId}>
        {help}
      </p>
      {children}
    </div>
  );
}
export interface ComboBoxOption {
  key: string;
  name: string;
  detail: string;
}

export function ComboBoxList({
  id,
  label,
  options,
  highlighted = null,
  onChoose,
}: {
  id: string;
  label: string;
  options: readonly ComboBoxOption[];
  highlighted?: number | null;
  onChoose: (index: number) => void;
}) {
  return (
    <ul className="combo-box-list" id={id} role="listbox" aria-label={label}>
      {options.map((option, index) => (
        <li
          key={option.key}
          id={`${id}-${index}`}
          role="option"
          aria-selected={index === highlighted}
          className={index === highlighted ? "highlighted" : undefined}
          title={option.detail}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onChoose(index)}
        >
          <span className="combo-box-name">{option.name}</span>
          <span className="combo-box-detail">{option.detail}</span>
        </li>
      ))}
    </ul>
  );
}
