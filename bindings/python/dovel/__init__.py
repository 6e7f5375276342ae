"""Studies of species delimitation: individuals, the alternative partitions of them into groups
(dovelitions) with their scores, type records and localities, read from and written to the
Matricial (.dovel) and XML (.xml) forms.

    >>> import dovel
    >>> study = dovel.read("examples/frogs.dovel")
    >>> study.partitions            # one row per individual, one column per dovelition
    >>> dovel.compare(study)        # how far the partitions agree, pair by pair
    >>> dovel.plot(study, "frogs.svg")
    >>> both = dovel.import_files(["asap.csv", "ptp.txt"], match="loose")
    >>> both.consensus(min=2).partitions

The frames are pandas DataFrames when pandas is installed, else lists of dicts (one per row).
"""

import json as _json
from dataclasses import dataclass
from typing import Optional, Sequence

from dovel._errors import Error, FileError, FormatError, LookupError, ValueError
from dovel import _dovel

try:  # pandas is optional: without it the frames are lists of dicts
    import pandas as _pandas
except ImportError:  # pragma: no cover - depends on the machine
    _pandas = None

__all__ = [
    "Error", "FileError", "FormatError", "LookupError", "ValueError",
    "Finding", "Study", "read", "read_text", "import_files", "check", "compare", "plot",
    "report",
]


def _frame(columns):
    """A DataFrame of the (name, column) pairs, or the same as a list of row dicts."""
    if _pandas is not None:
        return _pandas.DataFrame(dict(columns)) if columns else _pandas.DataFrame()
    names = [name for name, _ in columns]
    values = [list(column) for _, column in columns]
    rows = len(values[0]) if values else 0
    return [
        {name: _plain(value[row]) for name, value in zip(names, values)} for row in range(rows)
    ]


def _plain(value):
    """A cell as a Python value: NumPy scalars become int or float, NaN stays NaN."""
    item = getattr(value, "item", None)
    return item() if item is not None else value


def _categorical(codes, categories):
    """A column of labels given as codes into categories (-1: empty)."""
    if _pandas is not None and len(set(categories)) == len(categories) and None not in categories:
        return _pandas.Categorical.from_codes(codes, categories=categories)
    return [categories[code] if code >= 0 else None for code in codes.tolist()]


class Study:
    """A study as it was read from a file or a text."""

    def __init__(self, study):
        self._study = study
        self._source = None

    @property
    def name(self) -> str:
        """The file as messages name it (the path as given, or the text's name)."""
        return self._study.name

    @property
    def form(self) -> str:
        """The form the study was read as: ``"matricial"`` or ``"xml"``."""
        return self._study.form

    def write(self, path, form: Optional[str] = None) -> None:
        """Writes the study to ``path`` in ``form`` ("matricial" or "xml"; else told by the
        extension, .dovel or .xml). The file is replaced only once its new text is complete."""
        self._study.write(path, form)

    def to_json(self) -> str:
        """The JSON text of the study's document, as ``dovel json`` prints it."""
        return self._study.to_json()

    def to_matricial(self) -> str:
        """The study as Matricial text, exactly as it would be written to a .dovel file."""
        return self._study.to_matricial()

    def to_xml(self) -> str:
        """The study as XML text, exactly as it would be written to a .xml file."""
        return self._study.to_xml()

    def document(self) -> dict:
        """The study's document as nested dicts, in its own order."""
        return self._study.document()

    @property
    def individuals(self):
        """One row per individual of the study: ``id``, then its attributes (locality,
        voucher, ...), in the order the individuals first name them."""
        columns = self._study._individual_columns()
        return _frame([("id", columns["ids"])] + list(columns["columns"]))

    @property
    def partitions(self):
        """One row per individual (``individual``, its id), then one column per dovelition,
        headed as ``dovel table`` heads it, holding the label of the individual's subset or
        NA where the dovelition places it nowhere."""
        columns = self._study._partition_columns()
        frame = [("individual", columns["ids"])]
        for column in columns["columns"]:
            frame.append((column["heading"],
                          _categorical(column["codes"], column["categories"])))
        return _frame(frame)

    @property
    def memberships(self):
        """The memberships in long form: ``individual``, ``dovelition`` (its heading),
        ``subset`` (its label) and ``score`` (NaN or None where there is none)."""
        columns = self._study._membership_columns()
        return _frame([
            ("individual", _categorical(columns["individual"], columns["ids"])),
            ("dovelition", _categorical(columns["dovelition"], columns["headings"])),
            ("subset", _categorical(columns["subset"], columns["subset_labels"])),
            ("score", columns["score"]),
        ])

    @property
    def dovelitions(self):
        """One row per dovelition: ``number``, ``label``, ``heading``, ``score`` (its
        dovelition score, or None) and ``subsets`` (how many)."""
        rows = self._study._dovelition_rows()
        names = ["number", "label", "heading", "score", "subsets"]
        return _frame([(name, [row[name] for row in rows]) for name in names])

    @property
    def import_report(self) -> Optional[dict]:
        """For a study made by :func:`import_files`, what was read: per input its format and
        partitions (subsets, individuals placed), the ids that some partitions leave out, the
        loose matches; None for a study that was read."""
        report = self._study._import_report
        return _json.loads(report) if report else None

    def consensus(self, min: Optional[int] = None, min_share: Optional[float] = None,
                  of: Optional[Sequence[str]] = None, label: str = "consensus") -> "Study":
        """A new study: this one with the consensus of its dovelitions appended as a dovelition
        labelled ``label``, as ``dovel consensus`` makes it. The subsets that occur identically
        in at least ``min`` of the dovelitions (or the share ``min_share`` of them; by default
        more than half) become its subsets, scored by their support; ``of`` names the
        dovelitions that vote (numbers or labels; all by default). This study stays as it was."""
        return Study(self._study._with_consensus(min, min_share, list(of) if of else None, label))

    def __repr__(self):
        return f"<dovel.Study {self.name!r} ({self.form})>"


@dataclass(frozen=True)
class Finding:
    """One finding of :func:`check`: what is wrong, where and how badly."""

    severity: str  # "error", "warning" or "note"
    line: Optional[int]  # the line in the file, where known
    column: Optional[int]  # the column (XML), where known
    record: str  # the record concerned: individual "RT01", dovelition 2 ("fine"), ...
    message: str  # what is wrong
    code: str  # a short stable name for scripts: "unknown-member", "unplaced", ...


def read(path, form: Optional[str] = None) -> Study:
    """Reads the study in the file at ``path``. The form ("matricial" or "xml") is told from
    the content unless ``form`` names it. Raises FileError when the file cannot be read and
    FormatError (with ``file``, ``line`` and ``column``) when it does not read as a study."""
    study = Study(_dovel._read(path, form))
    study._source = path  # the file the report's footer lists
    return study


def read_text(text: str, name: str = "<text>", form: Optional[str] = None) -> Study:
    """Reads a study from a text held in memory; messages name it ``name``."""
    return Study(_dovel._read_text(text, name, form))


def import_files(paths, format: Optional[str] = None, label: Optional[str] = None,
                 into: Optional[Study] = None, match: str = "exact",
                 add_individuals: bool = False, header: Optional[bool] = None,
                 column: Optional[str] = None) -> Study:
    """Reads other programs' partitions into one study, as ``dovel import`` does: two-column and
    wide tables, and the outputs of ASAP, ABGD, PTP and bPTP, mPTP, GMYC and BPP, each file's
    layout told from its first lines unless ``format`` names it. Each partition becomes a
    dovelition; the individuals are the ids of all files in the order first met. ``match="loose"``
    also matches ids that differ only in letter case and in ``_``, space or ``|``. With
    ``into``, the partitions are appended to that study (a copy; it stays as it was), and ids it
    does not hold are refused unless ``add_individuals``. The report is the new study's
    ``import_report``. A file that fits no layout raises FormatError."""
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        paths = [paths]
    inner = into._study if into is not None else None
    return Study(_dovel._import_files(list(paths), format, label, inner, match, add_individuals,
                                      header, column))


def check(study: Study):
    """The findings of ``dovel check`` on the study, in the order of their places in the file:
    a list of :class:`Finding`."""
    return [Finding(**row) for row in study._study._findings()]


def compare(study: Study):
    """How far the study's partitions agree: one row per pair of distinct dovelitions
    (``first``, ``second``, ``compared`` individuals, then the indices), as
    ``dovel compare --to tsv`` gives them."""
    rows = study._study._comparison_rows()
    names = list(rows[0].keys()) if rows else ["first", "second", "compared"]
    return _frame([(name, [row[name] for row in rows]) for name in names])


def plot(study: Study, path=None, tree=None, order_by: Optional[str] = None,
         width: Optional[float] = None, ladderize: bool = False, lengths: bool = True,
         support: Optional[float] = None, match: str = "exact"):
    """Draws the partitions as ``dovel plot`` does and writes the SVG picture to ``path``
    (replaced only once complete); returns the SVG text. ``order_by`` names the dovelition
    whose subsets order the individuals; ``width`` sets the picture's width in pixels.

    With ``tree`` (a Newick or NEXUS file), the tree is drawn beside the partitions as
    ``dovel plot --tree`` draws it: rows in the order of its tips (matched to the ids exactly,
    or with ``match="loose"``), ``ladderize``, a cladogram without ``lengths``, the support
    values of at least ``support`` on their branches."""
    if tree is not None:
        if order_by is not None or width is not None:
            raise ValueError("order_by and width draw the picture without a tree")
        svg = study._study._tree_picture_svg(tree, ladderize, lengths, support, match)
    else:
        svg = study._study._picture_svg(order_by, width)
    if path is not None:
        if not str(path).lower().endswith(".svg"):
            raise ValueError(f"the picture is drawn as SVG: name {str(path)!r} .svg")
        _dovel._write_file(path, svg.encode("utf-8"))
    return svg


def report(study: Study, path, tree=None, alignment=None) -> None:
    """Writes the report page of ``dovel report``: the whole study as one self-contained HTML
    page (the check, a summary per dovelition, the figure, the agreement, the consensus and the
    files it came from with their SHA-256 digests), replacing ``path`` only once complete.
    With ``tree`` (a Newick or NEXUS file), the figure has the tree beside it and the subsets are
    held against its clades. ``alignment`` (a barcode gap section) is not available yet and
    raises ValueError."""
    study._study._report(path, tree, alignment, study._source)
