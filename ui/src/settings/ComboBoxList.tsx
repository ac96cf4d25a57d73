// The list under a combo box field: one option a row, its name and a second line. A press
// keeps the focus in the field, so choosing never counts as leaving it.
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
