import math

import pytest

import dovel
from conftest import EXAMPLES, TEST_DATA

IMPORTS = EXAMPLES.parent / "example-imports"
TREES = EXAMPLES.parent / "example-trees"
THREE_METHODS = TEST_DATA / "agreement" / "three_methods.dovel"


def test_import_makes_the_study_of_the_command_line(tmp_path, cli):
    files = sorted(IMPORTS.iterdir())
    study = dovel.import_files(files, match="loose")
    out = tmp_path / "newts.xml"
    cli("import", "--match", "loose", "-o", out, *files)
    assert study.form == "xml"  # the groups of some files have names, which the XML form keeps
    assert study.to_xml() == out.read_text(encoding="utf-8")
    report = study.import_report
    assert [entry["file"] for entry in report["inputs"]] == [str(f) for f in files]
    assert report["loose_matches"], "the examples write some ids in two ways"
    assert dovel.read(out).import_report is None


def test_import_into_a_study_leaves_it_as_it_was():
    base = dovel.import_files(IMPORTS / "bins.csv")
    before = base.to_json()
    both = dovel.import_files(IMPORTS / "morphology.tsv", into=base, match="loose",
                              label="shape")
    assert base.to_json() == before
    assert list(both.partitions.columns) == ["individual", "bins", "shape"]
    with pytest.raises(dovel.FormatError) as raised:
        dovel.import_files(IMPORTS / "morphology.tsv", into=base)  # its ids differ without loose
    assert raised.value.file == str(IMPORTS / "morphology.tsv")
    assert raised.value.line is not None


def test_consensus_is_that_of_the_command_line(tmp_path, cli):
    study = dovel.read(THREE_METHODS)
    with_consensus = study.consensus(min=2)
    out = tmp_path / "consensus.dovel"
    cli("consensus", THREE_METHODS, "--min", "2", "-o", out)
    assert with_consensus.to_matricial() == out.read_text(encoding="utf-8")
    assert len(study.dovelitions) == 3 and len(with_consensus.dovelitions) == 4
    column = with_consensus.partitions["consensus"]
    # {1,2,3}{4,5}{9,10}, with 6, 7 and 8 unplaced.
    assert column.cat.codes.tolist() == [0, 0, 0, 1, 1, -1, -1, -1, 2, 2]
    named = study.consensus(min_share=0.5, of=["A", "B"], label="A and B")
    assert "A and B" in named.partitions.columns
    with pytest.raises(ValueError):
        study.consensus(min=5)


def test_compare_carries_every_index_of_the_command_line(cli):
    frame = dovel.compare(dovel.read(THREE_METHODS))
    rows = [line.split("\t") for line in cli("compare", THREE_METHODS, "--to", "tsv").splitlines()]
    heading = rows[0]
    names = {"adjusted Rand index": "adjusted_rand_index", "match ratio": "match_ratio",
             "Rand index": "rand_index", "Ctax": "ctax",
             "normalized mutual information": "normalized_mutual_information",
             "variation of information": "variation_of_information"}
    for got, row in zip(frame.itertuples(index=False), rows[1:]):
        for title, column in names.items():
            if title in heading:
                assert math.isclose(getattr(got, column), float(row[heading.index(title)]),
                                    abs_tol=5e-4)
    first = frame.iloc[0]
    assert (first["first"], first["second"]) == ("A", "B")
    assert round(first["ctax"], 4) == 0.75 and round(first["rand_index"], 4) == 0.9556


def test_plot_beside_a_tree_is_the_figure_of_the_command_line(tmp_path, cli):
    study = dovel.read(TREES / "skinks.dovel")
    svg = dovel.plot(study, tmp_path / "skinks.svg", tree=TREES / "skinks.nwk", support=0.9)
    cli("plot", TREES / "skinks.dovel", tmp_path / "cli.svg", "--tree", TREES / "skinks.nwk",
        "--support", "0.9")
    assert svg == (tmp_path / "cli.svg").read_text(encoding="utf-8")
    assert svg != dovel.plot(study)
    with pytest.raises(ValueError):
        dovel.plot(study, tree=TREES / "skinks.nwk", match="roughly")
    with pytest.raises(dovel.FileError):
        dovel.plot(study, tree=tmp_path / "none.nwk")


def test_report_is_the_page_of_the_command_line(tmp_path, cli):
    import hashlib
    study = dovel.read(TREES / "skinks.dovel")
    out = tmp_path / "skinks.html"
    assert dovel.report(study, out, tree=TREES / "skinks.nwk") is None
    cli("report", TREES / "skinks.dovel", "--tree", TREES / "skinks.nwk", "-o", tmp_path / "cli.html")
    page = out.read_text(encoding="utf-8")
    command_line = (tmp_path / "cli.html").read_text(encoding="utf-8")
    # The same body up to the footer, which tells how each was made.
    def body(text):
        return text.split("<body>")[1].split("<footer")[0]
    assert body(page) == body(command_line)
    footer = page.split("<footer")[1]
    for path in (TREES / "skinks.dovel", TREES / "skinks.nwk"):
        assert hashlib.sha256(path.read_bytes()).hexdigest() in footer
    assert "dovel for Python" in footer


def test_report_with_an_alignment_has_the_barcode_gap_of_the_command_line(tmp_path, cli):
    import hashlib
    alignment = EXAMPLES.parent / "example-sequences" / "frogs_coi.fasta"
    out = tmp_path / "frogs.html"
    dovel.report(dovel.read(EXAMPLES / "frogs.dovel"), out, alignment=alignment)
    cli("report", EXAMPLES / "frogs.dovel", "--alignment", alignment, "-o", tmp_path / "cli.html")
    page = out.read_text(encoding="utf-8")
    gap = page.split('<section id="gap">')[1].split("</section>")[0]
    assert gap == (tmp_path / "cli.html").read_text(encoding="utf-8").split(
        '<section id="gap">')[1].split("</section>")[0]
    assert 'id="gap-table"' in gap and "<svg" in gap
    assert hashlib.sha256(alignment.read_bytes()).hexdigest() in page.split("<footer")[1]


def test_report_failures_write_nothing(tmp_path):
    study = dovel.read(TREES / "skinks.dovel")
    out = tmp_path / "page.html"
    with pytest.raises(dovel.FileError, match="none.nwk"):
        dovel.report(study, out, tree=tmp_path / "none.nwk")
    with pytest.raises(dovel.FileError, match="seqs.fasta"):
        dovel.report(study, out, alignment=tmp_path / "seqs.fasta")
    (tmp_path / "strangers.nwk").write_text("(x,(y,z));")
    with pytest.raises(dovel.FormatError, match="strangers.nwk"):
        dovel.report(study, out, tree=tmp_path / "strangers.nwk")
    (tmp_path / "strangers.fasta").write_text(">x\nACGT\n>y\nACGA\n")
    with pytest.raises(dovel.NotFoundError, match="strangers.fasta"):
        dovel.report(study, out, alignment=tmp_path / "strangers.fasta")
    assert sorted(tmp_path.iterdir()) == [tmp_path / "strangers.fasta", tmp_path / "strangers.nwk"]
    # A study read from a text has no file to list; the page is written all the same.
    dovel.report(dovel.read_text((TREES / "skinks.dovel").read_text(), "skinks.dovel"), out)
    assert "<td>study</td>" not in out.read_text(encoding="utf-8").split("<footer")[1]
