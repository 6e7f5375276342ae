test_that("study_partitions holds what `dovel table` shows, as factors", {
  for (path in study_files()) {
    table <- read_cli_tsv("table", path)
    partitions <- study_partitions(read_study(path))
    expect_s3_class(partitions, "data.frame")
    expect_identical(dim(partitions), dim(table))
    expect_identical(names(partitions), c("labels", names(table)[-1]))
    expect_identical(partitions$labels, table$individual)
    for (heading in names(table)[-1]) {
      column <- partitions[[heading]]
      expect_s3_class(column, "factor")
      expect_identical(as.character(column), table[[heading]], label = paste(path, heading))
      # Every subset of the dovelition is a level, in natural order, used or not.
      expect_identical(unique(levels(column)), levels(column))
      expect_identical(levels(column), natural_sorted(levels(column)))
    }
  }
})

test_that("an individual placed in two subsets of a dovelition gets both labels, as the table has them", {
  path <- test_data("check", "xml_placed_twice.xml")
  table <- read_cli_tsv("table", path)
  partitions <- study_partitions(read_study(path))
  joined <- grepl(";", table[[2]], fixed = TRUE)
  expect_true(any(joined))
  expect_identical(as.character(partitions[[2]])[joined], table[[2]][joined])
})

test_that("study_individuals holds the ids and the attributes of `dovel table --attributes`", {
  for (path in study_files()) {
    table <- read_cli_tsv("table", "--attributes", path)
    partitions <- read_cli_tsv("table", path)
    individuals <- study_individuals(read_study(path))
    attributes <- setdiff(names(table), names(partitions))
    expect_identical(names(individuals), c("labels", attributes))
    expect_identical(individuals$labels, table$individual)
    for (name in attributes) {
      column <- individuals[[name]]
      if (is.numeric(column)) {
        expect_identical(column, as.numeric(table[[name]]), label = paste(path, name))
      } else if (is.logical(column)) {
        expect_identical(ifelse(column, "true", "false"), table[[name]])
      } else {
        expect_type(column, "character")
        expect_identical(column, table[[name]], label = paste(path, name))
      }
    }
  }
})

test_that("study_memberships is the long form of `dovel table --scores`", {
  for (path in study_files()) {
    table <- read_cli_tsv("table", "--scores", path)
    study <- read_study(path)
    memberships <- study_memberships(study)
    headings <- names(study_partitions(study))[-1]
    expect_identical(names(memberships), c("labels", "dovelition", "subset", "score"))
    expect_s3_class(memberships$labels, "factor")
    expect_identical(levels(memberships$labels), table$individual)
    expect_identical(levels(memberships$dovelition), headings)
    expect_s3_class(memberships$subset, "factor")
    expect_identical(levels(memberships$subset), natural_sorted(levels(memberships$subset)))
    expect_type(memberships$score, "double")
    for (heading in headings) {
      rows <- memberships[memberships$dovelition == heading, ]
      # Back to one cell per individual: subsets (and scores) in order, joined as the table does.
      cells <- tapply(as.character(rows$subset), rows$labels, paste, collapse = ";")
      expect_identical(as.character(as.vector(cells[table$individual])), table[[heading]], label = paste(path, heading))
      scores <- tapply(rows$score, rows$labels, function(s) {
        if (all(is.na(s))) NA_character_ else paste(ifelse(is.na(s), "", format(s, digits = 17)), collapse = ";")
      })
      cli_scores <- table[[paste(heading, "score")]]
      single <- !is.na(cli_scores) & !grepl(";", cli_scores, fixed = TRUE)
      expect_equal(as.numeric(scores[table$individual][single]), as.numeric(cli_scores[single]))
      expect_true(all(is.na(scores[table$individual][is.na(cli_scores)])))
    }
  }
})

test_that("compare_partitions gives every pair with the indices of `dovel compare`", {
  indices <- c("adjusted_rand_index", "match_ratio", "rand_index", "ctax",
               "normalized_mutual_information", "variation_of_information")
  for (path in c(study_files(), test_data("agreement", "three_methods.dovel"))) {
    expected <- read_cli_tsv("compare", "--to", "tsv", path)
    pairs <- compare_partitions(read_study(path))
    expect_identical(names(pairs), c("first", "second", "compared", "adjusted_rand_index",
                                     "match_ratio", "identical_subsets", "rand_index", "ctax",
                                     "normalized_mutual_information", "variation_of_information"))
    expect_identical(nrow(pairs), nrow(expected))
    expect_identical(pairs$first, expected$first)
    expect_identical(pairs$second, expected$second)
    expect_identical(pairs$compared, as.integer(expected$individuals_compared))
    expect_identical(pairs$identical_subsets, as.integer(expected$identical_subsets))
    # Every index, NA where the program leaves the cell empty (no individual compared).
    for (index in indices) {
      expect_type(pairs[[index]], "double")
      expect_identical(is.na(pairs[[index]]), is.na(expected[[index]]), label = paste(path, index))
      expect_equal(pairs[[index]], as.numeric(expected[[index]]), tolerance = 1e-15,
                   label = paste(path, index))
    }
  }
})

test_that("compare_partitions gives the indices of a worked example", {
  # A = {1,2,3}{4,5}{6,7,8}{9,10}, B splits {6,7,8} into {6,7}{8}; C = {1,2}{3,4,5}{6,…,10}.
  pairs <- compare_partitions(read_study(test_data("agreement", "three_methods.dovel")))
  expect_identical(paste(pairs$first, pairs$second), c("A B", "A C", "B C"))
  # A and B disagree on the 2 pairs of 8 with 6 and 7, of 45: Rand 43/45.
  expect_equal(pairs$rand_index[[1]], 43 / 45)
  # A ∧ B has 5 subsets, A ∨ B 4: Ctax 3/4. A ∧ C has 5, A ∨ C 2 ({1,…,5}{6,…,10}): 1/4.
  # B ∧ C has 6, B ∨ C 2: 1/5.
  expect_equal(pairs$ctax, c(3 / 4, 1 / 4, 1 / 5))
  expect_identical(pairs$identical_subsets, c(3L, 0L, 0L))
  expect_true(all(pairs$normalized_mutual_information > 0 & pairs$normalized_mutual_information < 1))
  expect_true(all(pairs$variation_of_information > 0))
})

test_that("check_study reports the findings of `dovel check`, each with its place", {
  for (path in study_files()) {
    expected <- run_cli("check", path, accept = 0:1)  # 1: the study has errors
    for (findings in list(check_study(path), check_study(read_study(path, positions = TRUE)))) {
      expect_identical(names(findings), c("severity", "line", "column", "record", "message", "code"))
      expect_identical(levels(findings$severity), c("error", "warning", "note"))
      expect_type(findings$line, "integer")
      expect_type(findings$column, "integer")
      place <- ifelse(is.na(findings$line), "",
                      paste0(":", findings$line, ifelse(is.na(findings$column), "", paste0(":", findings$column))))
      lines <- sprintf("%s%s: %s: %s: %s", path, place, findings$severity, findings$record,
                       findings$message)
      expect_identical(lines, head(expected, -1), label = path)
      expect_identical(attr(findings, "file"), path)
      expect_true(all(nzchar(findings$code)))
    }
  }
  # Read without positions, the same findings stand nowhere.
  path <- test_data("check", "xml_unknown_member.xml")
  without <- check_study(read_study(path))
  with <- check_study(path)
  expect_gt(nrow(with), 0)
  expect_true(all(is.na(without$line)))
  expect_identical(without[c("severity", "record", "message", "code")], with[c("severity", "record", "message", "code")])
})
