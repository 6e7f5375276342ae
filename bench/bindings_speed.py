#!/usr/bin/env python3
"""Times reading a study into the Python module's partitions frame against `dovel info` of the
same file, each as a whole process (start to exit, processor time of the child), in turns.

    bench/bindings_speed.py DOVEL PYTHONPATH FILE [--runs N]

DOVEL is the dovel program of the same build, PYTHONPATH the folder holding the module's package
(BUILD/bindings/python), FILE a study (the 10⁶-membership wide one: `dovel_bench generate
--individuals 100000 --dovelitions 10 --subsets 50 --wide DIR`). Prints the medians and the ratio.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys


def child_seconds(command, env=None):
    """Runs the command to its end and returns the processor time (user and system) it took,
    and what it printed."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, check=True, stdout=subprocess.PIPE, env=env)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dovel")
    parser.add_argument("pythonpath")
    parser.add_argument("file")
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()

    env = dict(os.environ, PYTHONPATH=arguments.pythonpath)
    # The child times the read and the frame itself, beside its whole run (the interpreter's start
    # and the import of pandas and the module come on top).
    frame = ("import dovel, sys, time; start = time.process_time(); "
             "frame = dovel.read(sys.argv[1]).partitions; assert len(frame) > 0; "
             "print(time.process_time() - start)")
    times = {"dovel info": [], "python: read and partitions, in the process": [],
             "python: the whole process": []}
    for _ in range(arguments.runs):
        seconds, _ = child_seconds([arguments.dovel, "info", arguments.file])
        times["dovel info"].append(seconds)
        seconds, printed = child_seconds(["/usr/bin/python3", "-c", frame, arguments.file], env)
        times["python: read and partitions, in the process"].append(float(printed))
        times["python: the whole process"].append(seconds)
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, value in medians.items():
        print(f"{name:46} {value * 1000:9.0f} ms")
    info = medians["dovel info"]
    for name in list(medians)[1:]:
        print(f"{name + ' ÷ dovel info':46} {medians[name] / info:9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
