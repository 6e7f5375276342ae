"""Runs the README's Python session with the module installed in a virtual environment:
readme_session.py README VENV, from a scratch folder (where the session writes its files)."""

import pathlib
import re
import sys

readme, venv = map(pathlib.Path, sys.argv[1:])

import dovel  # noqa: E402  (after the arguments, to report where it came from)

here = pathlib.Path(dovel.__file__).resolve()
assert here.is_relative_to(venv.resolve()), f"dovel was imported from {here}, not {venv}"
section = readme.read_text(encoding="utf-8").split("\n## Python\n", 1)[1]
code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
# The session names the project's files by their paths from its folder.
pathlib.Path("examples").symlink_to(readme.parent / "examples")
names = {}
exec(compile(code, str(readme), "exec"), names)
assert isinstance(names["study"], dovel.Study)
assert pathlib.Path("frogs.svg").read_text(encoding="utf-8").startswith("<")
print(f"the README's Python session ran with dovel {dovel.__version__} from {here.parent}")
