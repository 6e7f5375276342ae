#!/usr/bin/env bash
# The R source package as its users meet it, run by ctest:
#   source_package.sh tarball DIR            scripts/r-package DIR, checking that one tarball came out
#   source_package.sh install TARBALL ROOT   R CMD INSTALL into a scratch library, then a fresh R that
#                                            knows only that library loads the package and runs the
#                                            README's R session from ROOT
#   source_package.sh check TARBALL          R CMD check --no-manual: no ERROR and no WARNING
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
export MAKEFLAGS=${MAKEFLAGS:--j3}

case "${1:-}" in
  tarball)
    rm -rf "$2"
    "$root/scripts/r-package" "$2"
    tarballs=("$2"/dovel_*.tar.gz)
    [[ ${#tarballs[@]} -eq 1 && -f "${tarballs[0]}" ]] || { echo "no tarball in $2" >&2; exit 1; }
    # Nothing of the build tree or of CMake travels in it.
    if tar tzf "${tarballs[0]}" | grep -E 'CMakeLists|\.cmake$|Makevars\.in$|/version\.h$'; then
      echo "the tarball carries files of the CMake build" >&2
      exit 1
    fi
    ;;
  install)
    tarball=$2
    readme_root=$3
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir "$scratch/library" "$scratch/user"
    R CMD INSTALL --library="$scratch/library" "$tarball" >"$scratch/install.log" 2>&1 || {
      cat "$scratch/install.log" >&2
      exit 1
    }
    # A fresh R: no site or user library, no profile, started in an empty folder.
    fresh=(env -i PATH="$(getconf PATH)" HOME="$scratch/user" LANG=C.UTF-8
      R_LIBS="$scratch/library" R_LIBS_USER="$scratch/no-user-library"
      DOVEL_LIBRARY="$scratch/library"
      DOVEL_README="$readme_root/README.md")
    cd "$scratch/user"
    "${fresh[@]}" Rscript --vanilla "$here/installed_package.R"
    ;;
  check)
    tarball=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cd "$scratch"
    # The clock check asks a time server; the vignette is built with the tarball.
    status=0
    _R_CHECK_SYSTEM_CLOCK_=FALSE R_LIBS_USER="$scratch/none" R CMD check --no-manual \
      --no-build-vignettes --output="$scratch" "$tarball" >"$scratch/check.log" 2>&1 || status=$?
    grep -E '^\* .*(NOTE|WARNING|ERROR)$' -A8 "$scratch/check.log" || true
    tail -n 3 "$scratch/check.log"
    if ((status != 0)) || grep -qE '^Status:.*(ERROR|WARNING)' "$scratch/check.log"; then
      cat "$scratch/check.log" >&2
      exit 1
    fi
    grep -q '^Status:' "$scratch/check.log"
    ;;
  *)
    echo "usage: source_package.sh tarball DIR | install TARBALL ROOT | check TARBALL" >&2
    exit 2
    ;;
esac
