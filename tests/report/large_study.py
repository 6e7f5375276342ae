"""A study of many individuals and dovelitions, with a tree over them, for the tests and the
benchmark of the report page. Species of 50 individuals; just over half of the dovelitions find
them as they are (so that the majority consensus holds them), the others lump neighbouring
species in pairs, split each in two or move a few individuals elsewhere, as delimitation methods
disagree."""

import random


def write_large_study(study_path, tree_path, individuals=10000, dovelitions=20, seed=35):
    rng = random.Random(seed)
    ids = ["L%05d" % (i + 1) for i in range(individuals)]
    species = [i // 50 for i in range(individuals)]
    columns = []
    for d in range(dovelitions):
        majority = dovelitions // 2 + 1
        mode = 0 if d < majority else 1 + (d - majority) % 3
        subset_of = []
        for i, s in enumerate(species):
            if mode == 0:
                group = s
            elif mode == 1:
                group = s // 2  # lumps pairs of species
            elif mode == 2:
                group = s * 2 + (1 if (i % 50) >= 25 else 0)  # splits each in two
            else:
                group = s if rng.random() > 0.02 else rng.randrange(individuals // 50)
            subset_of.append(group)
        # Subsets are numbered 1, 2, … in the order of first appearance.
        numbers = {}
        column = []
        for group in subset_of:
            numbers.setdefault(group, len(numbers) + 1)
            column.append(numbers[group])
        columns.append((len(numbers), column))
    with open(study_path, "w", encoding="utf-8") as out:
        out.write("begin dovel;\n\nproject_name = A large study of %d specimens;\n\n" % individuals)
        out.write("date = 2026-12-01;\n\n")
        out.write("n_dovelitions = %d : %s;\n\n" % (
            dovelitions, " / ".join("method %d" % (d + 1) for d in range(dovelitions))))
        out.write("n_individuals = %s;\n\n" % " / ".join([str(individuals)] * dovelitions))
        out.write("n_subsets = %s;\n\n" % " / ".join(
            "%d: %s" % (count, ", ".join(["?"] * count)) for count, _ in columns))
        out.write("individual_assignment = \n")
        for i, name in enumerate(ids):
            end = " ;\n" if i == individuals - 1 else "\n"
            out.write(name + " : " + " / ".join(str(c[1][i]) for c in columns) + end)
        out.write("\nend;\n")
    # A balanced tree over the individuals in order, so that species are clades.
    def clade(first, last):
        if first == last:
            return "%s:%.4f" % (ids[first], 0.01 + rng.random() * 0.02)
        middle = (first + last) // 2
        return "(%s,%s):%.4f" % (clade(first, middle), clade(middle + 1, last),
                                 0.005 + rng.random() * 0.01)
    with open(tree_path, "w", encoding="utf-8") as out:
        out.write(clade(0, individuals - 1).rsplit(":", 1)[0] + ";\n")
    return ids
