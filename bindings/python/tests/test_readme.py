import re


from conftest import EXAMPLES

README = EXAMPLES.parent / "README.md"


def test_the_readme_session_runs_and_shows_what_it_says(tmp_path, monkeypatch):
    section = README.read_text(encoding="utf-8").split("\n## Python\n", 1)[1]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    # The session runs from the project's folder, writing its files into a scratch folder.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "examples").symlink_to(EXAMPLES)
    names = {}
    exec(compile(code, str(README), "exec"), names)
    study, pairs = names["study"], names["pairs"]
    shown = section.split("study.partitions.head(3)\n", 1)[1].split("study.partitions[", 1)[0]
    expected_head = [line[2:] for line in shown.splitlines()]
    assert str(study.partitions.head(3)).splitlines() == expected_head
    counts = study.partitions["mtDNA COI"].value_counts()
    assert counts.tolist() == [9, 9, 9, 9]
    shown = section.split('pairs[["first", "second", "adjusted_rand_index"]]\n', 1)[1]
    shown = shown.split("[f.message", 1)[0]
    assert str(pairs[["first", "second", "adjusted_rand_index"]]).splitlines() == [
        line[2:] for line in shown.splitlines()]
    assert (tmp_path / "frogs.svg").read_text(encoding="utf-8").startswith("<")
    assert (tmp_path / "frogs.xml").exists()
