"""The module as a pandas user expects it: errors of the built-in kinds, one name for the
individuals' column, categories in natural order, summaries, compare's three tables, NaN for
missing numbers, example data, and lists of dicts without NumPy."""

import builtins
import errno
import json
import math
import subprocess
import sys
import warnings

import pandas as pd
import pytest

import dovel
from conftest import EXAMPLES, TEST_DATA

IMPORTS = EXAMPLES.parent / "example-imports"


def groups_study(tmp_path, groups):
    table = tmp_path / "groups.csv"
    table.write_text("id,group\n" + "".join(f"ID{i},{g}\n" for i, g in enumerate(groups, 1)))
    return dovel.import_files(table, label="groups")


def test_a_damaged_xml_file_gives_the_xml_reason_first():
    path = TEST_DATA / "hostile" / "xml_truncated.xml"
    with pytest.raises(dovel.FormatError) as raised:
        dovel.read(path)
    message = str(raised.value)
    assert message.startswith(f"{path}: not well-formed XML at line 19, column 2: "), message
    assert message.index("not well-formed XML") < message.index("read as Matricial")
    assert (raised.value.line, raised.value.column) == (19, 2)


@pytest.mark.parametrize("name, layout", [
    ("newts.mptp.txt", "mptp"), ("newts.Imap.txt", "bpp"), ("bins.csv", "table"),
    ("newts.Partition_1.csv", "asap"),
])
def test_a_programs_output_read_as_a_study_points_to_import_files(name, layout):
    path = IMPORTS / name
    with pytest.raises(dovel.FormatError) as raised:
        dovel.read(path)
    assert f"({layout}): read it with dovel.import_files(" in str(raised.value)
    assert raised.value.file == str(path)
    # A damaged study is no program's output: its message stays the reader's.
    with pytest.raises(dovel.FormatError) as raised:
        dovel.read(TEST_DATA / "hostile" / "matricial_truncated.dovel")
    assert "import_files" not in str(raised.value)


@pytest.mark.parametrize("make_path, write, kind, number", [
    (lambda tmp: tmp / "none.dovel", False, FileNotFoundError, errno.ENOENT),
    (lambda tmp: tmp, False, IsADirectoryError, errno.EISDIR),
    (lambda tmp: tmp / "plain.txt" / "inside.dovel", False, NotADirectoryError, errno.ENOTDIR),
    (lambda tmp: tmp / "no" / "folder.dovel", True, FileNotFoundError, errno.ENOENT),
    (lambda tmp: tmp, True, IsADirectoryError, errno.EISDIR),
])
def test_a_file_error_is_the_oserror_of_its_error_number(tmp_path, make_path, write, kind,
                                                         number):
    (tmp_path / "plain.txt").write_text("x")
    path = make_path(tmp_path)
    with pytest.raises(kind) as raised:
        if write:
            dovel.read(EXAMPLES / "frogs.dovel").write(path, form="xml")
        else:
            dovel.read(path)
    error = raised.value
    assert isinstance(error, dovel.FileError) and isinstance(error, OSError)
    assert error.errno == number
    assert error.strerror and error.strerror in str(error)
    assert error.filename is not None and str(path).startswith(error.filename.rstrip("/"))
    assert str(error).startswith(error.filename)


def test_no_name_of_the_module_shadows_a_builtin():
    namespace = {}
    exec("from dovel import *", namespace)
    shadowing = {name for name in namespace if name != "__builtins__" and hasattr(builtins, name)}
    assert shadowing == set()
    assert not set(dovel.__all__) & set(dir(builtins))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert dovel.ValueError is dovel.InvalidValueError
        assert dovel.LookupError is dovel.NotFoundError
    assert [w.category for w in caught] == [DeprecationWarning, DeprecationWarning]
    assert issubclass(dovel.InvalidValueError, ValueError)
    assert issubclass(dovel.NotFoundError, LookupError)
    with pytest.raises(AttributeError):
        dovel.no_such_name  # noqa: B018


def test_every_frame_names_the_individuals_column_individual():
    study = dovel.read(EXAMPLES / "frogs.dovel")
    for frame in (study.individuals, study.partitions, study.memberships,
                  dovel.compare(study, individuals=True)):
        assert frame.columns[0] == "individual"


def test_categories_come_in_natural_order_or_in_the_studys_own(tmp_path):
    study = groups_study(tmp_path, ["10", "2", "north 10", "north 9", "1"])
    natural = ["1", "2", "10", "north 9", "north 10"]
    document = ["10", "2", "north 10", "north 9", "1"]
    assert list(study.partitions["groups"].cat.categories) == natural
    assert list(study.partition_frame(order="document")["groups"].cat.categories) == document
    # The cells are the same either way.
    assert study.partitions["groups"].tolist() == document
    assert list(study.memberships["subset"].cat.categories) == natural
    assert list(study.membership_frame(order="document")["subset"].cat.categories) == document
    with pytest.raises(ValueError):
        study.partition_frame(order="alphabetical")


def test_print_and_summary_give_the_counts_per_dovelition():
    study = dovel.import_files([IMPORTS / "newts.mptp.txt", IMPORTS / "newts.Imap.txt"],
                               match="loose")
    summary = study.summary()
    assert summary.to_dict("list") == {
        "dovelition": ["newts.mptp", "newts.Imap"], "subsets": [3, 3], "placed": [12, 11],
        "unplaced": [0, 1]}
    text = str(study)
    assert text.splitlines()[0].endswith(": 12 individuals, 2 dovelitions")
    assert "newts.Imap  3 subsets, 11 placed, 1 unplaced" in text
    assert repr(study).startswith("<dovel.Study ")


def test_compare_takes_index_reference_and_individuals_as_the_command_line(cli):
    path = EXAMPLES / "frogs.dovel"
    study = dovel.read(path)
    chosen = dovel.compare(study, index=["ari", "ctax"])
    assert list(chosen.columns) == ["first", "second", "compared", "adjusted_rand_index", "ctax"]
    assert chosen["ctax"].tolist() == dovel.compare(study)["ctax"].tolist()
    with pytest.raises(ValueError, match="no agreement index"):
        dovel.compare(study, index="kappa")

    rows = [line.split("\t") for line in cli("compare", path, "--reference", "morphology",
                                              "--to", "tsv").splitlines()]
    heading = rows[0]
    expected = [dict(zip(heading, row)) for row in rows[1:]]
    fates = dovel.compare(study, reference="morphology")
    assert fates["dovelition"].tolist() == [row["other"] for row in expected]
    assert fates["subset"].tolist() == [row["reference_subset"] for row in expected]
    assert fates["fate"].tolist() == [row["fate"] for row in expected]
    assert [",".join(parts) for parts in fates["parts"]] == [row["other_subsets"] for row in expected]
    assert [",".join(w) for w in fates["lumped_with"]] == [row["lumped_with"] for row in expected]
    assert dovel.compare(study, reference=1).equals(fates)

    rows = [line.split("\t") for line in cli("compare", path, "--individuals", "--to",
                                              "tsv").splitlines()]
    stability = dovel.compare(study, individuals=True)
    assert stability["individual"].tolist() == [row[0] for row in rows[1:]]
    assert stability["share"].tolist() == [float(row[1]) for row in rows[1:]]
    with pytest.raises(ValueError):
        dovel.compare(study, reference="morphology", individuals=True)


def test_missing_numbers_are_nan_in_float_columns():
    study = dovel.read(EXAMPLES / "frogs.dovel")
    scores = study.dovelitions["score"]
    assert scores.dtype == float and math.isnan(scores.iloc[2])
    assert study.memberships["score"].dtype == float
    assert study.memberships["score"].isna().any()
    # A pair that shares no individual has no index, which is NaN rather than None.
    lone = dovel.read_text(
        "begin dovel;\nproject_name = p;\ndate = 2021-03-05;\nn_dovelitions = 2 : a / b;\nn_individuals = 2 / 2;\n"
        "n_subsets = 1 / 1;\nindividual_assignment =\nX : 1 / ?\nY : ? / 1\n;\nend;\n", "lone")
    pairs = dovel.compare(lone)
    assert pairs["compared"].tolist() == [0]
    assert pairs["adjusted_rand_index"].dtype == float
    assert math.isnan(pairs["adjusted_rand_index"].iloc[0])


@pytest.mark.parametrize("name", ["frogs.dovel", "salamanders.xml"])
def test_a_study_pickles_and_unpickles_to_the_same_study(name):
    import pickle

    study = dovel.read(EXAMPLES / name)
    again = pickle.loads(pickle.dumps(study))
    assert (again.name, again.form) == (study.name, study.form)
    assert again.to_xml() == study.to_xml()
    assert again.partitions.equals(study.partitions)


def test_example_data_come_with_the_module():
    paths = dovel.examples()
    assert sorted(paths) == ["frogs.dovel", "frogs.nwk", "newts.Imap.txt", "newts.mptp.txt"]
    assert paths["frogs.dovel"].read_bytes() == (EXAMPLES / "frogs.dovel").read_bytes()
    assert len(dovel.read(paths["frogs.dovel"]).partitions) == 36
    assert dovel.plot(dovel.read(paths["frogs.dovel"]), tree=paths["frogs.nwk"]).startswith("<")
    assert dovel.__version__.count(".") == 2


def test_without_numpy_partitions_and_memberships_are_lists_of_dicts():
    # A fresh interpreter in which neither NumPy nor pandas can be imported.
    script = (
        "import sys; sys.modules['numpy'] = None; sys.modules['pandas'] = None\n"
        "import dovel, json\n"
        f"study = dovel.read({str(EXAMPLES / 'frogs.dovel')!r})\n"
        "print(json.dumps([study.partitions[:2], study.memberships[:2], len(study.memberships),"
        " study.individuals[0], study.summary()[0]]))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    partitions, memberships, count, individual, summary = json.loads(done.stdout)
    assert partitions == [
        {"individual": "RT01", "morphology": "1", "mtDNA COI": "1", "nuclear SNPs": "1"},
        {"individual": "RT02", "morphology": "1", "mtDNA COI": "1", "nuclear SNPs": "1"},
    ]
    assert memberships == [
        {"individual": "RT01", "dovelition": "morphology", "subset": "1", "score": 0.58},
        {"individual": "RT02", "dovelition": "morphology", "subset": "1", "score": 0.54},
    ]
    assert count == len(dovel.read(EXAMPLES / "frogs.dovel").memberships)
    assert individual["individual"] == "RT01"
    assert summary == {"dovelition": "morphology", "subsets": 3, "placed": 36, "unplaced": 0}


def public_callables():
    for name in dovel.__all__:
        value = getattr(dovel, name)
        if callable(value) and not isinstance(value, type):
            yield name, value
    for name, value in vars(dovel.Study).items():
        if not name.startswith("_"):
            yield f"Study.{name}", value.fget if isinstance(value, property) else value


@pytest.mark.parametrize("name, function", list(public_callables()))
def test_every_function_has_an_example_that_runs(name, function, tmp_path, monkeypatch):
    lines = [line.strip()[4:] for line in (function.__doc__ or "").splitlines()
             if line.strip().startswith(">>> ")]
    assert lines, f"{name} has no example"
    monkeypatch.chdir(tmp_path)
    namespace = {"dovel": dovel}
    for line in lines:
        exec(line, namespace)
