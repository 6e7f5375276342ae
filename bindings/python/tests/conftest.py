import os
import pathlib
import subprocess

import pytest

EXAMPLES = pathlib.Path(os.environ.get("DOVEL_EXAMPLES", pathlib.Path(__file__).parents[3] / "examples"))
TEST_DATA = pathlib.Path(os.environ.get("DOVEL_TEST_DATA", pathlib.Path(__file__).parents[3] / "tests" / "data"))
EXAMPLE_FILES = sorted(p.name for p in EXAMPLES.iterdir() if p.suffix in (".dovel", ".xml"))


@pytest.fixture
def cli():
    """Runs the dovel command line of the same build and returns its standard output."""
    program = os.environ.get("DOVEL_CLI")
    if not program:
        pytest.fail("DOVEL_CLI names no dovel program")

    def run(*arguments):
        done = subprocess.run([program, *map(str, arguments)], capture_output=True, check=True)
        return done.stdout.decode("utf-8")

    return run
