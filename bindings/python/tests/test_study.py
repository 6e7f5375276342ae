import json
import math
import os
import subprocess
import sys

import pandas as pd
import pytest

import dovel
from conftest import EXAMPLES, EXAMPLE_FILES, TEST_DATA


def tsv_rows(text):
    return [line.split("\t") for line in text.splitlines()]


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_partitions_are_the_table_of_the_command_line(name, cli):
    study = dovel.read(EXAMPLES / name)
    frame = study.partitions
    rows = tsv_rows(cli("table", EXAMPLES / name))
    assert list(frame.columns) == rows[0]
    assert frame.shape == (len(rows) - 1, len(rows[0]))
    for column in frame.columns[1:]:
        assert isinstance(frame[column].dtype, pd.CategoricalDtype)
    cells = frame.astype(object).where(frame.notna(), "").values.tolist()
    assert cells == rows[1:]


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_a_study_written_and_read_again_is_the_same(name, tmp_path):
    study = dovel.read(EXAMPLES / name)
    for form, suffix in (("matricial", ".dovel"), ("xml", ".xml")):
        path = tmp_path / ("again" + suffix)
        study.write(path)
        again = dovel.read(path)
        assert again.form == form
        text = study.to_matricial() if form == "matricial" else study.to_xml()
        assert path.read_text(encoding="utf-8") == text
        # What was written reads back to the very same text.
        assert (again.to_matricial() if form == "matricial" else again.to_xml()) == text
    # The form may also be named, whatever the extension.
    named = tmp_path / "named.txt"
    study.write(named, form="xml")
    assert dovel.read(named).form == "xml"


def test_a_study_keeps_its_form_and_reads_from_text(cli):
    xml = dovel.read(EXAMPLES / "salamanders.xml")
    assert xml.form == "xml"
    assert xml.name == str(EXAMPLES / "salamanders.xml")
    assert xml.to_json() == cli("json", EXAMPLES / "salamanders.xml").rstrip("\n")
    text = (EXAMPLES / "frogs.dovel").read_text(encoding="utf-8")
    from_text = dovel.read_text(text, "frogs")
    assert (from_text.name, from_text.form) == ("frogs", "matricial")
    assert from_text.to_matricial() == dovel.read(EXAMPLES / "frogs.dovel").to_matricial()
    with pytest.raises(dovel.FormatError):
        dovel.read_text(text, "frogs", form="xml")


def test_individuals_hold_ids_and_attributes(cli):
    study = dovel.read(EXAMPLES / "salamanders.xml")
    frame = study.individuals
    rows = tsv_rows(cli("table", EXAMPLES / "salamanders.xml", "--attributes"))
    dovelitions = len(study.dovelitions)
    assert list(frame.columns) == ["individual"] + rows[0][1 + dovelitions:]
    assert frame["individual"].tolist() == [row[0] for row in rows[1:]]
    assert frame["locality"].tolist() == [row[1 + dovelitions] for row in rows[1:]]


def test_memberships_in_long_form(cli):
    study = dovel.read(EXAMPLES / "frogs.dovel")
    frame = study.memberships
    assert list(frame.columns) == ["individual", "dovelition", "subset", "score"]
    assert frame["score"].dtype == float
    rows = tsv_rows(cli("table", EXAMPLES / "frogs.dovel", "--scores"))
    heading = rows[0]
    expected = []
    for index in range(1, len(heading), 2):
        for row in rows[1:]:
            if row[index]:
                score = float(row[index + 1]) if row[index + 1] else math.nan
                expected.append((row[0], heading[index], row[index], score))
    got = list(frame.itertuples(index=False, name=None))
    assert len(got) == len(expected)
    for (individual, dovelition, subset, score), want in zip(got, expected):
        assert (individual, dovelition, subset) == want[:3]
        assert (math.isnan(score) and math.isnan(want[3])) or score == want[3]


def test_dovelitions_with_their_scores_and_subsets():
    frame = dovel.read(EXAMPLES / "frogs.dovel").dovelitions
    assert frame["label"].tolist() == ["morphology", "mtDNA COI", "nuclear SNPs"]
    assert frame["subsets"].tolist() == [3, 4, 2]
    assert frame["score"].tolist()[:2] == [0.82, 0.95]
    assert math.isnan(frame["score"].tolist()[2])


def test_check_gives_the_findings_of_the_command_line(cli):
    path = TEST_DATA / "check" / "xml_unknown_member.xml"
    findings = dovel.check(dovel.read(path))
    assert findings, "the fixture has findings"
    first = findings[0]
    assert first.severity == "error"
    assert first.line is not None and first.column is not None
    done = subprocess.run([os.environ["DOVEL_CLI"], "check", str(path), "--json"],
                          capture_output=True)
    expected = json.loads(done.stdout)["findings"]
    assert [(f.severity, f.line, f.record, f.message) for f in findings] == [
        (e["severity"], e["line"], e["record"], e["message"]) for e in expected]
    assert dovel.check(dovel.read(TEST_DATA / "check" / "clean.xml")) == []


def test_compare_gives_the_pairs_of_the_command_line(cli):
    frame = dovel.compare(dovel.read(EXAMPLES / "frogs.dovel"))
    rows = tsv_rows(cli("compare", EXAMPLES / "frogs.dovel", "--to", "tsv"))
    assert len(frame) == len(rows) - 1
    index = rows[0].index("adjusted Rand index") if "adjusted Rand index" in rows[0] else None
    for got, row in zip(frame.itertuples(index=False), rows[1:]):
        assert (got.first, got.second) == (row[0], row[1])
        if index is not None:
            assert round(got.adjusted_rand_index, 3) == round(float(row[index]), 3)


def test_plot_writes_the_picture_of_the_command_line(tmp_path, cli):
    study = dovel.read(EXAMPLES / "newts.dovel")
    path = tmp_path / "newts.svg"
    svg = dovel.plot(study, path)
    cli("plot", EXAMPLES / "newts.dovel", tmp_path / "cli.svg")
    assert path.read_text(encoding="utf-8") == svg == (tmp_path / "cli.svg").read_text(encoding="utf-8")
    with pytest.raises(ValueError):
        dovel.plot(study, tmp_path / "newts.jpeg")
    with pytest.raises(dovel.NotFoundError):
        dovel.plot(study, order_by="no such label")


@pytest.mark.parametrize("name, line, column", [
    # A damaged XML file: where the XML went wrong.
    ("xml_truncated.xml", 19, 2),
    ("matricial_truncated.dovel", 17, None),
])
def test_a_damaged_file_raises_a_format_error_with_its_place(name, line, column):
    path = TEST_DATA / "hostile" / name
    with pytest.raises(dovel.FormatError) as raised:
        dovel.read(path)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (error.file, error.line, error.column) == (str(path), line, column)
    assert str(path) in str(error)


def test_a_missing_file_raises_a_file_error(tmp_path):
    with pytest.raises(dovel.FileError) as raised:
        dovel.read(tmp_path / "none.dovel")
    assert isinstance(raised.value, OSError)
    assert "none.dovel" in str(raised.value)
    with pytest.raises(ValueError):
        dovel.read(EXAMPLES / "frogs.dovel").write(tmp_path / "frogs.txt")


def test_help_says_what_each_function_does():
    for function in (dovel.read, dovel.read_text, dovel.check, dovel.compare, dovel.plot):
        assert function.__doc__ and len(function.__doc__.split()) > 5
    assert "partitions" in dovel.__doc__


def test_without_pandas_the_frames_are_lists_of_rows():
    # A fresh interpreter in which pandas cannot be imported.
    script = (
        "import sys; sys.modules['pandas'] = None\n"
        "import dovel, json\n"
        f"study = dovel.read({str(EXAMPLES / 'frogs.dovel')!r})\n"
        "print(json.dumps([study.partitions[:2], study.dovelitions, len(study.memberships),"
        " dovel.compare(study)[0]['first']]))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, check=True)
    partitions, dovelitions, memberships, first = json.loads(done.stdout)
    assert partitions == [
        {"individual": "RT01", "morphology": "1", "mtDNA COI": "1", "nuclear SNPs": "1"},
        {"individual": "RT02", "morphology": "1", "mtDNA COI": "1", "nuclear SNPs": "1"},
    ]
    assert [row["subsets"] for row in dovelitions] == [3, 4, 2]
    assert memberships == len(dovel.read(EXAMPLES / "frogs.dovel").memberships)
    assert first == "morphology"
