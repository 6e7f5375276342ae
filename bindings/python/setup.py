"""Builds the module dovel and, with it, the DovelParser library from its sources.

The library's sources are those of every layer that dovel_parser/CMakeLists.txt lists, two folders
up; its version header is written from the project's version into the build folder. ICU and expat
are found with pkg-config (else their usual library names). The compiler runs
DOVEL_BUILD_JOBS jobs at once (by default one per processor).
"""

import pathlib
import re
import shutil
import subprocess

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.build_py import build_py

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
LIBRARY = ROOT / "dovel_parser"
if not (LIBRARY / "CMakeLists.txt").is_file():
    raise SystemExit("the package is built from the project's folder, whose dovel_parser/ holds "
                     "the library's sources: build it from bindings/python there (an sdist "
                     "alone cannot carry them)")


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(DovelParser VERSION ([0-9.]+)", text).group(1)


def library_sources():
    """The library's sources, layer by layer as its CMakeLists.txt lists the layers, as absolute
    paths (so that the objects are built inside the build folder)."""
    text = (LIBRARY / "CMakeLists.txt").read_text(encoding="utf-8")
    layers = re.search(r"set\(DOVEL_LIBRARY_LAYERS ([^)]*)\)", text).group(1).split()
    return [str(path) for layer in layers for path in sorted((LIBRARY / layer).glob("*.cpp"))]


def pkg_config(*arguments):
    try:
        done = subprocess.run(["pkg-config", *arguments, "icu-uc", "icu-i18n", "expat"],
                              capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return done.stdout.split()


class BuildWithLibrary(build_ext):
    """Writes dovel_parser/version.h into the build folder and adds the library's sources to the
    module's. They are added here, not given to setup(): the package's file list takes only paths
    inside this folder, and these lie two folders up."""

    def run(self):
        version = project_version()
        major, minor, patch = (version.split(".") + ["0", "0"])[:3]
        header = pathlib.Path(self.build_temp).resolve() / "include" / "dovel_parser" / "version.h"
        header.parent.mkdir(parents=True, exist_ok=True)
        text = (LIBRARY / "version.h.in").read_text(encoding="utf-8")
        for name, value in (("PROJECT_VERSION_MAJOR", major), ("PROJECT_VERSION_MINOR", minor),
                            ("PROJECT_VERSION_PATCH", patch), ("PROJECT_VERSION", version)):
            text = text.replace(f"@{name}@", value)
        if not header.exists() or header.read_text(encoding="utf-8") != text:
            header.write_text(text, encoding="utf-8")
        for extension in self.extensions:
            extension.include_dirs.insert(0, str(header.parent.parent))
            extension.sources.extend(library_sources())
        super().run()


class BuildWithExamples(build_py):
    """Puts the example data of bindings/example_data.txt into the package's examples/."""

    def run(self):
        super().run()
        target = pathlib.Path(self.build_lib) / "dovel" / "examples"
        target.mkdir(parents=True, exist_ok=True)
        for line in (ROOT / "bindings" / "example_data.txt").read_text().splitlines():
            if line.strip() and not line.startswith("#"):
                shutil.copy2(ROOT / line, target / pathlib.Path(line).name)


compile_flags = pkg_config("--cflags") or []
link_flags = pkg_config("--libs") or ["-licui18n", "-licuuc", "-licudata", "-lexpat"]

ParallelCompile("DOVEL_BUILD_JOBS").install()

setup(
    version=project_version(),
    ext_modules=[
        Pybind11Extension(
            "dovel._dovel",
            ["module.cpp"],
            include_dirs=[str(ROOT)],
            extra_compile_args=compile_flags,
            extra_link_args=link_flags,
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": BuildWithLibrary, "build_py": BuildWithExamples},
)
