"""Studies of species delimitation: individuals, the alternative partitions of them into groups
(dovelitions) with their scores, type records and localities, read from and written to the
Matricial (.dovel) and XML (.xml) forms.

    >>> import dovel
    >>> study = dovel.read(dovel.examples()["frogs.dovel"])
    >>> print(study)                # its dovelitions, with their subsets and placed individuals
    >>> study.partitions            # one row per individual, one column per dovelition
    >>> dovel.compare(study)        # how far the partitions agree, pair by pair
    >>> svg = dovel.plot(study)     # the picture as SVG text; with a path, also written there
    >>> newts = [dovel.examples()[name] for name in ("newts.mptp.txt", "newts.Imap.txt")]
    >>> both = dovel.import_files(newts, match="loose")
    >>> both.consensus(min=2).partitions

The frames are pandas DataFrames when pandas is installed, else lists of dicts (one per row).
Categories (subset labels) come in natural order, "2" before "10"; ``order="document"`` keeps the
study's own.
"""

import json as _json
import math as _math
import pathlib as _pathlib
import warnings as _warnings
from dataclasses import dataclass
from typing import Optional, Sequence

from dovel._errors import (Error, FileError, FileIsAFolder, FileNotAFolder, FileNotFound,
                           FilePermissionDenied, FormatError, InvalidValueError, NotFoundError)
from dovel import _dovel

__version__ = _dovel.__version__

try:  # pandas is optional: without it the frames are lists of dicts
    import pandas as _pandas
except ImportError:  # pragma: no cover - depends on the machine
    _pandas = None

__all__ = [
    "Error", "FileError", "FileNotFound", "FilePermissionDenied", "FileIsAFolder",
    "FileNotAFolder", "FormatError", "InvalidValueError", "NotFoundError",
    "Finding", "Study", "read", "read_text", "import_files", "check", "compare", "plot",
    "examples", "report", "__version__",
]

# Names of earlier versions that shadowed built-in exceptions; still there, deprecated.
_DEPRECATED = {"ValueError": InvalidValueError, "LookupError": NotFoundError}


def __getattr__(name):
    """``dovel.ValueError`` and ``dovel.LookupError``: deprecated names of InvalidValueError and
    NotFoundError, which do not shadow the built-in exceptions."""
    if name in _DEPRECATED:
        replacement = _DEPRECATED[name]
        _warnings.warn(f"dovel.{name} is deprecated: use dovel.{replacement.__name__}",
                       DeprecationWarning, stacklevel=2)
        return replacement
    raise AttributeError(f"module 'dovel' has no attribute {name!r}")


def _order_is_natural(order):
    if order not in ("natural", "document"):
        raise ValueError(f"order must be 'natural' or 'document', not {order!r}")
    return order == "natural"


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
    codes = codes.tolist() if hasattr(codes, "tolist") else codes
    return [categories[code] if code >= 0 else None for code in codes]


class Study:
    """A study as it was read from a file or a text."""

    def __init__(self, study):
        self._study = study
        self._source = None

    @property
    def name(self) -> str:
        """The file as messages name it (the path as given, or the text's name).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).name.endswith("frogs.dovel")
        """
        return self._study.name

    @property
    def form(self) -> str:
        """The form the study was read as: ``"matricial"`` or ``"xml"``.

        >>> dovel.read(dovel.examples()["frogs.dovel"]).form
        """
        return self._study.form

    def write(self, path, form: Optional[str] = None) -> None:
        """Writes the study to ``path`` in ``form`` ("matricial" or "xml"; else told by the
        extension, .dovel or .xml). The file is replaced only once its new text is complete.

        >>> dovel.read(dovel.examples()["frogs.dovel"]).write("frogs.xml")
        >>> dovel.read("frogs.xml").form
        """
        self._study.write(path, form)

    def to_json(self) -> str:
        """The JSON text of the study's document, as ``dovel json`` prints it.

        >>> dovel.read(dovel.examples()["frogs.dovel"]).to_json()[:40]
        """
        return self._study.to_json()

    def to_matricial(self) -> str:
        """The study as Matricial text, exactly as it would be written to a .dovel file.

        >>> print(dovel.read(dovel.examples()["frogs.dovel"]).to_matricial()[:60])
        """
        return self._study.to_matricial()

    def to_xml(self) -> str:
        """The study as XML text, exactly as it would be written to a .xml file.

        >>> print(dovel.read(dovel.examples()["frogs.dovel"]).to_xml()[:60])
        """
        return self._study.to_xml()

    def document(self) -> dict:
        """The study's document as nested dicts, in its own order.

        >>> sorted(dovel.read(dovel.examples()["frogs.dovel"]).document())
        """
        return self._study.document()

    @property
    def individuals(self):
        """One row per individual of the study: ``individual`` (its id), then its attributes
        (locality, voucher, ...), in the order the individuals first name them.

        >>> dovel.read(dovel.examples()["frogs.dovel"]).individuals.columns[0]
        'individual'
        """
        columns = self._study._individual_columns()
        return _frame([("individual", columns["ids"])] + list(columns["columns"]))

    @property
    def partitions(self):
        """One row per individual (``individual``, its id), then one column per dovelition,
        headed as ``dovel table`` heads it, holding the label of the individual's subset or
        NA where the dovelition places it nowhere; categories in natural order (see
        :meth:`partition_frame`).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).partitions["mtDNA COI"].cat.categories
        Index(['1', '2', '3', '4'], dtype='object')
        """
        return self.partition_frame()

    def partition_frame(self, order: str = "natural"):
        """:attr:`partitions` with the categories of each column in ``order``: ``"natural"``
        (numbers by their value, "2" before "10") or ``"document"`` (the study's own order).

        >>> study = dovel.read(dovel.examples()["frogs.dovel"])
        >>> list(study.partition_frame(order="document")["morphology"].cat.categories)
        ['1', '2', '3']
        """
        columns = self._study._partition_columns(_order_is_natural(order))
        frame = [("individual", columns["ids"])]
        for column in columns["columns"]:
            frame.append((column["heading"],
                          _categorical(column["codes"], column["categories"])))
        return _frame(frame)

    @property
    def memberships(self):
        """The memberships in long form: ``individual``, ``dovelition`` (its heading),
        ``subset`` (its label, categories in natural order) and ``score`` (NaN where there is
        none).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).memberships.groupby("dovelition").size()
        """
        return self.membership_frame()

    def membership_frame(self, order: str = "natural"):
        """:attr:`memberships` with the subsets' categories in ``order`` (``"natural"`` or
        ``"document"``, as in :meth:`partition_frame`).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).membership_frame(order="document").head()
        """
        columns = self._study._membership_columns(_order_is_natural(order))
        return _frame([
            ("individual", _categorical(columns["individual"], columns["ids"])),
            ("dovelition", _categorical(columns["dovelition"], columns["headings"])),
            ("subset", _categorical(columns["subset"], columns["subset_labels"])),
            ("score", columns["score"]),
        ])

    @property
    def dovelitions(self):
        """One row per dovelition: ``number``, ``label``, ``heading``, ``score`` (its
        dovelition score, NaN where it has none) and ``subsets`` (how many).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).dovelitions[["heading", "score"]]
        """
        rows = self._study._dovelition_rows()
        names = ["number", "label", "heading", "score", "subsets"]
        return _frame([(name, [row[name] for row in rows]) for name in names])

    @property
    def import_report(self) -> Optional[dict]:
        """For a study made by :func:`import_files`, what was read: per input its format and
        partitions (subsets, individuals placed), the ids that some partitions leave out, the
        loose matches; None for a study that was read.

        >>> paths = dovel.examples()
        >>> study = dovel.import_files([paths["newts.mptp.txt"], paths["newts.Imap.txt"]], match="loose")
        >>> [p["format"] for p in study.import_report["inputs"]]
        """
        report = self._study._import_report
        return _json.loads(report) if report else None

    def consensus(self, min: Optional[int] = None, min_share: Optional[float] = None,
                  of: Optional[Sequence[str]] = None, label: str = "consensus") -> "Study":
        """A new study: this one with the consensus of its dovelitions appended as a dovelition
        labelled ``label``, as ``dovel consensus`` makes it. The subsets that occur identically
        in at least ``min`` of the dovelitions (or the share ``min_share`` of them; by default
        more than half) become its subsets, scored by their support; ``of`` names the
        dovelitions that vote (numbers or labels; all by default). This study stays as it was.

        >>> paths = dovel.examples()
        >>> study = dovel.import_files([paths["newts.mptp.txt"], paths["newts.Imap.txt"]], match="loose")
        >>> study.consensus(min=2).partitions["consensus"].value_counts()
        """
        return Study(self._study._with_consensus(min, min_share, list(of) if of else None, label))

    def summary(self):
        """One row per dovelition: ``dovelition`` (its heading), ``subsets``, ``placed`` and
        ``unplaced`` (the individuals it places and leaves out).

        >>> dovel.read(dovel.examples()["frogs.dovel"]).summary()
        """
        columns = self._study._partition_columns(False)
        rows = len(columns["ids"])
        headings, subsets, placed = [], [], []
        for column in columns["columns"]:
            codes = column["codes"]
            codes = codes.tolist() if hasattr(codes, "tolist") else codes
            headings.append(column["heading"])
            subsets.append(len(column["categories"]))
            placed.append(sum(1 for code in codes if code >= 0))
        return _frame([("dovelition", headings), ("subsets", subsets), ("placed", placed),
                       ("unplaced", [rows - count for count in placed])])

    def __reduce__(self):
        # Pickled as its text in its own form (XML where the Matricial form cannot hold it), read
        # back on unpickling; where each record stood in the file is not kept.
        form = self.form
        try:
            text = self.to_matricial() if form == "matricial" else self.to_xml()
        except Error:
            form, text = "xml", self.to_xml()
        return (read_text, (text, self.name, form))

    def __repr__(self):
        return f"<dovel.Study {self.name!r} ({self.form})>"

    def __str__(self):
        rows = self.summary()
        if _pandas is not None:
            rows = rows.to_dict("records")
        individuals = len(self._study._partition_columns(False)["ids"])
        lines = [f"Study {self.name} ({self.form}): {individuals} individuals, "
                 f"{len(rows)} dovelitions"]
        width = max((len(row["dovelition"]) for row in rows), default=0)
        for row in rows:
            lines.append(f"  {row['dovelition']:<{width}}  {row['subsets']} subsets, "
                         f"{row['placed']} placed, {row['unplaced']} unplaced")
        return "\n".join(lines)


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
    FormatError (with ``file``, ``line`` and ``column``) when it does not read as a study; for
    the output of a delimitation program (which is not a study) the message says to read it
    with :func:`import_files`.

    >>> study = dovel.read(dovel.examples()["frogs.dovel"])
    >>> print(study)
    """
    try:
        study = Study(_dovel._read(path, form))
    except FormatError as error:
        layout = _dovel._import_layout(path) if form is None else None
        if layout is None:
            raise
        hint = FormatError(f"{error}: this is not a study but a delimitation program's output "
                           f"({layout}): read it with dovel.import_files({str(path)!r})")
        hint.file, hint.line, hint.column = error.file, error.line, error.column
        raise hint from error
    study._source = path  # the file the report's footer lists
    return study


def read_text(text: str, name: str = "<text>", form: Optional[str] = None) -> Study:
    """Reads a study from a text held in memory; messages name it ``name``.

    >>> text = dovel.read(dovel.examples()["frogs.dovel"]).to_xml()
    >>> dovel.read_text(text, name="frogs").form
    """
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
    ``import_report``. A file that fits no layout raises FormatError.

    >>> paths = dovel.examples()
    >>> newts = dovel.import_files([paths["newts.mptp.txt"], paths["newts.Imap.txt"]], match="loose")
    >>> newts.partitions.head()
    """
    if isinstance(paths, (str, bytes)) or hasattr(paths, "__fspath__"):
        paths = [paths]
    inner = into._study if into is not None else None
    return Study(_dovel._import_files(list(paths), format, label, inner, match, add_individuals,
                                      header, column))


def check(study: Study):
    """The findings of ``dovel check`` on the study, in the order of their places in the file:
    a list of :class:`Finding`.

    >>> [(f.severity, f.record, f.message) for f in dovel.check(dovel.read(dovel.examples()["frogs.dovel"]))][:2]
    """
    return [Finding(**row) for row in study._study._findings()]


# The agreement indices by the short names that ``dovel compare --index`` takes.
_INDICES = {"ari": "adjusted_rand_index", "mr": "match_ratio", "rand": "rand_index",
            "ctax": "ctax", "nmi": "normalized_mutual_information",
            "vi": "variation_of_information"}


def _rows_frame(rows, names):
    return _frame([(name, [row[name] for row in rows]) for name in names])


def compare(study: Study, index=None, reference=None, individuals: bool = False):
    """How far the study's partitions agree, as ``dovel compare`` tells.

    By default one row per pair of distinct dovelitions: ``first``, ``second``, ``compared``
    (the individuals both place), then every index (NaN where no individual is compared), as
    ``dovel compare --to tsv`` gives them; ``index`` keeps only those named, by short name
    (``"ari"``, ``"mr"``, ``"rand"``, ``"ctax"``, ``"nmi"``, ``"vi"``) or column name.

    With ``reference`` (a dovelition's number or label): one row per other dovelition and
    subset of the reference, with its ``fate`` (``"match"``, ``"split"``, ``"lump"``,
    ``"split_and_lump"``, ``"not_compared"``), the other's subsets that hold its individuals
    (``parts``) and the reference's subsets they share (``lumped_with``).

    With ``individuals=True``: one row per individual, lowest first, with the ``share`` of pairs
    of dovelitions that place it with the same companions (NaN where fewer than two place it).

    >>> frogs = dovel.read(dovel.examples()["frogs.dovel"])
    >>> dovel.compare(frogs, index=["ari", "ctax"])
    >>> dovel.compare(frogs, reference="morphology")[["dovelition", "subset", "fate"]]
    >>> dovel.compare(frogs, individuals=True).head()
    """
    if reference is not None and individuals:
        raise ValueError("reference and individuals give different tables: ask for one")
    if index is not None and (reference is not None or individuals):
        raise ValueError("index chooses the indices of the pairs, not of reference or individuals")
    if reference is not None:
        rows = study._study._reference_rows(str(reference))
        return _rows_frame(rows, ["reference", "dovelition", "subset", "fate", "parts",
                                  "lumped_with", "compared"])
    if individuals:
        return _rows_frame(study._study._stability_rows(),
                           ["individual", "share", "same_pairs", "pairs", "placed_by"])
    rows = study._study._comparison_rows()
    names = ["first", "second", "compared", "adjusted_rand_index", "match_ratio", "rand_index",
             "ctax", "normalized_mutual_information", "variation_of_information",
             "identical_subsets"]
    if index is not None:
        chosen = [index] if isinstance(index, str) else list(index)
        unknown = [name for name in chosen
                   if name not in _INDICES and name not in _INDICES.values()]
        if unknown or not chosen:
            raise ValueError(f"no agreement index {unknown[0] if unknown else ''!r}: give some "
                             f"of {', '.join(_INDICES)}")
        columns = list(dict.fromkeys(_INDICES.get(name, name) for name in chosen))
        names = ["first", "second", "compared"] + columns
    for row in rows:
        for name, value in row.items():
            if value is None:
                row[name] = _math.nan
    return _rows_frame(rows, names)


def examples():
    """The example data that come with the module, by file name: a study of 36 frogs
    (``frogs.dovel``), an mPTP result and a BPP Imap file on 12 newts (``newts.mptp.txt``,
    ``newts.Imap.txt``) and a tree of the frogs (``frogs.nwk``).

    >>> sorted(dovel.examples())
    ['frogs.dovel', 'frogs.nwk', 'newts.Imap.txt', 'newts.mptp.txt']
    """
    folder = _pathlib.Path(__file__).resolve().parent / "examples"
    return {path.name: path for path in sorted(folder.iterdir()) if path.is_file()}


def plot(study: Study, path=None, tree=None, order_by: Optional[str] = None,
         width: Optional[float] = None, ladderize: bool = False, lengths: bool = True,
         support: Optional[float] = None, match: str = "exact"):
    """Draws the partitions as ``dovel plot`` does and writes the SVG picture to ``path``
    (replaced only once complete); returns the SVG text. ``order_by`` names the dovelition
    whose subsets order the individuals; ``width`` sets the picture's width in pixels.

    With ``tree`` (a Newick or NEXUS file), the tree is drawn beside the partitions as
    ``dovel plot --tree`` draws it: rows in the order of its tips (matched to the ids exactly,
    or with ``match="loose"``), ``ladderize``, a cladogram without ``lengths``, the support
    values of at least ``support`` on their branches.

    >>> frogs = dovel.read(dovel.examples()["frogs.dovel"])
    >>> svg = dovel.plot(frogs, "frogs.svg", order_by="mtDNA COI")
    >>> svg = dovel.plot(frogs, "frogs-tree.svg", tree=dovel.examples()["frogs.nwk"], support=0.9)
    """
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
    held against its clades. With ``alignment`` (aligned sequences in FASTA or PHYLIP), the page
    ends with the barcode gap of ``dovel gap``: the share of subsets with a gap in every
    dovelition, and the gap table and plot of the first dovelition; an alignment none of whose ids
    names an individual raises NotFoundError and writes nothing.

    >>> frogs = dovel.read(dovel.examples()["frogs.dovel"])
    >>> dovel.report(frogs, "frogs.html", tree=dovel.examples()["frogs.nwk"])
    """
    study._study._report(path, tree, alignment, study._source)
