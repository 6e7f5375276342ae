#!/usr/bin/python3
"""The delimitation methods' speed, as ratios measured in one run on one machine.

  bench/delimit_speed.py BUILD_DIR [--tips 10000] [--replicates 1000] [--replicate-tips 1000]

Rows: `dovel delimit mptp` (and `--single`) on a generated tree of 10,000 tips against the
reference program `mptp --ml` on the same file, both pinned to one core and timed in turns (the
median of three runs each, processor time); then 1,000 bootstrap-like replicates of a 1,000-tip
tree delimited with `-j` every core against `-j 1` (wall-clock time, since that is what more cores
shorten). The trees are Yule backbones of Kingman coalescent species, made here by seed.
"""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time


def coalescent(rng, names, rate):
    items = [(name, 0.0) for name in names]
    height = 0.0
    while len(items) > 1:
        k = len(items)
        height += rng.expovariate(rate * k * (k - 1) / 2)
        i, j = rng.sample(range(k), 2)
        a, b = items[i], items[j]
        joined = "(%s:%.6f,%s:%.6f)" % (a[0], height - a[1], b[0], height - b[1])
        items = [x for n, x in enumerate(items) if n not in (i, j)] + [(joined, height)]
    return items[0]


def tree(seed, tips):
    rng = random.Random(seed)
    names = ["t%d" % i for i in range(tips)]
    rng.shuffle(names)
    parts, at = [], 0
    while at < tips:
        size = min(tips - at, rng.choice([1, 2, 3, 5, 8, 13, 30]))
        parts.append(coalescent(rng, names[at:at + size], rng.choice([50, 200, 1000, 5000])))
        at += size
    height = max(h for _, h in parts)
    while len(parts) > 3:
        height += rng.expovariate(20 * len(parts))
        i, j = rng.sample(range(len(parts)), 2)
        a, b = parts[i], parts[j]
        joined = "(%s:%.6f,%s:%.6f)" % (a[0], height - a[1], b[0], height - b[1])
        parts = [x for n, x in enumerate(parts) if n not in (i, j)] + [(joined, height)]
    return "(" + ",".join("%s:%.6f" % (t, height - h + 0.01) for t, h in parts) + ");\n"


def jittered(text, seed):
    rng = random.Random(seed)
    return re.sub(r":([0-9.]+)", lambda m: ":%.6f" % (float(m.group(1)) * rng.lognormvariate(0, 0.3)), text)


def run(command):
    """Wall-clock and processor seconds of one run; fails loudly when the program fails."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("delimit_speed: %s failed" % " ".join(command))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--tips", type=int, default=10000)
    parser.add_argument("--replicates", type=int, default=1000)
    parser.add_argument("--replicate-tips", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    dovel = os.path.join(options.build, "dovel_parser", "cli", "dovel")
    cores = os.cpu_count() or 1
    with tempfile.TemporaryDirectory() as folder:
        big = os.path.join(folder, "big.nwk")
        with open(big, "w") as out:
            out.write(tree(1, options.tips))
        one = ["taskset", "-c", "1"]
        print("| row | dovel (s) | mptp (s) | dovel ÷ mptp |")
        print("| --- | ---: | ---: | ---: |")
        for model in ("multi", "single"):
            ours, theirs = [], []
            for _ in range(options.runs):
                ours.append(run(one + [dovel, "delimit", "mptp", big, "--" + model, "-o",
                                       os.path.join(folder, "out.dovel"), "--report",
                                       os.path.join(folder, "report.txt")])[1])
                theirs.append(run(one + ["mptp", "--ml", "--" + model, "--tree_file", big,
                                         "--output_file", os.path.join(folder, "ref")])[1])
            a, b = statistics.median(ours), statistics.median(theirs)
            print("| %s, %d tips, one core (processor time) | %.3f | %.3f | %.2f |"
                  % ("mPTP" if model == "multi" else "PTP", options.tips, a, b, a / b))

        main_tree = tree(2, options.replicate_tips)
        small = os.path.join(folder, "main.nwk")
        with open(small, "w") as out:
            out.write(main_tree)
        boot = os.path.join(folder, "boot.nwk")
        with open(boot, "w") as out:
            for r in range(options.replicates):
                out.write(jittered(main_tree, r + 1))
        walls = {}
        for jobs in (1, cores):
            times = [run([dovel, "delimit", "mptp", small, "--replicates", boot, "-j", str(jobs),
                          "-o", os.path.join(folder, "boot.dovel"), "--report",
                          os.path.join(folder, "boot.txt")])[0] for _ in range(options.runs)]
            walls[jobs] = statistics.median(times)
        print()
        print("| row | -j 1 (s) | -j %d (s) | speed-up | speed-up ÷ cores |" % cores)
        print("| --- | ---: | ---: | ---: | ---: |")
        speedup = walls[1] / walls[cores]
        print("| mPTP, %d replicates of %d tips (wall clock) | %.2f | %.2f | %.2f | %.2f |"
              % (options.replicates, options.replicate_tips, walls[1], walls[cores], speedup,
                 speedup / cores))


if __name__ == "__main__":
    main()
