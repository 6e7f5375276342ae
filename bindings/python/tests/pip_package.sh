#!/usr/bin/env bash
# The Python package as pip users build it, run by ctest: pip_package.sh
#   - copies what the package is built from (bindings/python, the library's sources, the project's
#     version and the example data) into a scratch folder, so that the source tree stays as it was;
#   - pip-installs it without build isolation into a virtual environment that sees Debian's
#     packages (setuptools, pybind11, pandas) and runs the README's Python session there;
#   - builds a wheel with `python3 -m build --wheel --no-isolation` and installs it into a fresh
#     virtual environment (no NumPy, no pandas), where the module imports and gives lists of dicts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
python=/usr/bin/python3
export DOVEL_BUILD_JOBS=${DOVEL_BUILD_JOBS:-3}
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source="$scratch/source"
mkdir -p "$source/bindings"
cp "$root/CMakeLists.txt" "$root/LICENSE" "$source/"
cp "$root/bindings/example_data.txt" "$source/bindings/"
cp -R "$root/bindings/python" "$source/bindings/python"
rm -rf "$source/bindings/python/tests"
cp -R "$root/dovel_parser" "$source/dovel_parser"
rm -rf "$source/dovel_parser/gui" "$source/dovel_parser/cli"
grep -v '^#' "$root/bindings/example_data.txt" | while read -r file; do
  [[ -n "$file" ]] || continue
  mkdir -p "$source/$(dirname "$file")"
  cp "$root/$file" "$source/$file"
done

echo "pip install --no-build-isolation, in a virtual environment with the system's packages"
"$python" -m venv --system-site-packages "$scratch/system-venv"
"$scratch/system-venv/bin/pip" install -q --no-build-isolation "$source/bindings/python"
(cd "$scratch" && "$scratch/system-venv/bin/python" "$here/readme_session.py" "$root/README.md" \
  "$scratch/system-venv")

echo "python3 -m build --wheel --no-isolation, installed into a fresh virtual environment"
"$python" -m build --wheel --no-isolation --outdir "$scratch/dist" "$source/bindings/python" \
  >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log" >&2; exit 1; }
wheels=("$scratch/dist"/dovel-*.whl)
[[ ${#wheels[@]} -eq 1 && -f "${wheels[0]}" ]]
"$python" - "${wheels[0]}" <<'PY'
import sys
import zipfile

names = set(zipfile.ZipFile(sys.argv[1]).namelist())
for wanted in ("dovel/py.typed", "dovel/__init__.pyi", "dovel/examples/frogs.dovel"):
    assert wanted in names, f"the wheel lacks {wanted}"
PY
"$python" -m venv "$scratch/fresh-venv"
"$scratch/fresh-venv/bin/pip" install -q "${wheels[0]}"
cd "$scratch"
"$scratch/fresh-venv/bin/python" - "$scratch/fresh-venv" "$root/CMakeLists.txt" <<'PY'
import pathlib
import re
import sys

import dovel

venv, cmake = map(pathlib.Path, sys.argv[1:])
assert pathlib.Path(dovel.__file__).resolve().is_relative_to(venv.resolve()), dovel.__file__
version = re.search(r"project\(DovelParser VERSION ([0-9.]+)", cmake.read_text()).group(1)
assert dovel.__version__ == version, (dovel.__version__, version)
for name in ("numpy", "pandas"):
    try:
        __import__(name)
    except ModuleNotFoundError:
        pass
    else:
        raise AssertionError(f"{name} is in the fresh virtual environment")
study = dovel.read(dovel.examples()["frogs.dovel"])
rows = study.partitions
assert isinstance(rows, list) and len(rows) == 36, type(rows)
assert rows[0] == {"individual": "RT01", "morphology": "1", "mtDNA COI": "1", "nuclear SNPs": "1"}
assert study.memberships[0]["individual"] == "RT01"
print(f"dovel {dovel.__version__} from the wheel: {len(rows)} rows as dicts without NumPy")
PY
