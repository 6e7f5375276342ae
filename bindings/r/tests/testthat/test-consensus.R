three_methods <- function() read_study(test_data("agreement", "three_methods.dovel"))

test_that("consensus_partition appends the subsets that enough dovelitions share", {
  study <- three_methods()
  before <- study_partitions(study)
  with <- consensus_partition(study, min = 2)
  expect_s3_class(with, "dovel_study")
  # The study given stays as it was.
  expect_identical(study_partitions(study), before)
  partitions <- study_partitions(with)
  expect_identical(names(partitions), c("labels", "A", "B", "C", "consensus"))
  expect_identical(partitions[1:4], before)
  groups <- split(partitions$labels, partitions$consensus)
  expect_identical(unname(groups), list(c("S1", "S2", "S3"), c("S4", "S5"), c("S9", "S10")))
  expect_identical(names(groups), c("1", "2", "3"))
  expect_true(all(is.na(partitions$consensus[partitions$labels %in% c("S6", "S7", "S8")])))
  report <- consensus_report(with)
  expect_identical(report$dovelitions, c("A", "B", "C"))
  expect_identical(report$minimum, 2L)
  expect_identical(report$subsets$members, list(c("S1", "S2", "S3"), c("S4", "S5"), c("S9", "S10")))
  expect_identical(report$subsets$votes, c(2L, 2L, 2L))
  # Each subset is scored by its support: two of the three dovelitions.
  expect_equal(report$subsets$support, rep(2 / 3, 3))
  expect_identical(report$subsets$size, c(3L, 2L, 2L))
  expect_identical(nrow(report$left_out), 0L)
  expect_identical(report$unplaced, c("S6", "S7", "S8"))
})

test_that("the consensus report holds what `dovel consensus --to tsv` gives, and the subsets left out", {
  for (min in 1:2) {
    report <- consensus_report(consensus_partition(three_methods(), min = min))
    expected <- read_cli_tsv("consensus", test_data("agreement", "three_methods.dovel"),
                             "--min", min, "--to", "tsv")
    members <- report$subsets$members
    expect_type(members, "list")
    subset_of <- setNames(rep(report$subsets$subset, lengths(members)), unlist(members))
    expect_identical(unname(subset_of[expected$individual]), expected$subset)
    placed <- !is.na(expected$subset)
    expect_identical(report$unplaced, expected$individual[!placed])
    rows <- match(expected$subset[placed], report$subsets$subset)
    expect_identical(report$subsets$votes[rows], as.integer(expected$votes[placed]))
    expect_equal(report$subsets$support[rows], as.numeric(expected$support[placed]))
  }
  # With one vote enough, the subsets of a single dovelition overlap those of two and each
  # other: all of them are left out, and S6, S7 and S8 stay unplaced.
  report <- consensus_report(consensus_partition(three_methods(), min = 1))
  expect_identical(report$minimum, 1L)
  expect_identical(report$subsets$members, list(c("S1", "S2", "S3"), c("S4", "S5"), c("S9", "S10")))
  expect_setequal(vapply(report$left_out$members, paste, "", collapse = " "),
                  c("S1 S2", "S3 S4 S5", "S6 S7 S8 S9 S10", "S6 S7 S8", "S6 S7", "S8"))
  expect_identical(report$left_out$votes, rep(1L, 6))
  expect_identical(report$unplaced, c("S6", "S7", "S8"))
})

test_that("consensus_partition writes what `dovel consensus` writes", {
  folder <- tempfile("consensus")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  cases <- list(
    # study, the arguments of consensus_partition, those of `dovel consensus`
    list(test_data("agreement", "three_methods.dovel"), list(min = 2), c("--min", "2")),
    list(test_data("agreement", "three_methods.dovel"), list(min = 1L), c("--min", "1")),
    list(test_data("agreement", "three_methods.dovel"), list(min_share = 0.5), c("--min-share", "0.5")),
    list(test_data("agreement", "three_methods.dovel"), list(of = c("A", "B"), label = "AB"),
         c("--of", "A,B", "--label", "AB")),
    list(test_data("agreement", "three_methods.dovel"), list(of = c(1, 2), min = 1),
         c("--of", "1,2", "--min", "1"))
  )
  for (path in example_files()) cases <- c(cases, list(list(path, list(), character())))
  for (case in cases) {
    extension <- tools::file_ext(case[[1]])
    expected <- file.path(folder, paste0("cli.", extension))
    output <- run_cli("consensus", case[[1]], case[[3]], "-o", expected, accept = 0:1)
    with <- tryCatch(do.call(consensus_partition, c(list(read_study(case[[1]])), case[[2]])),
                     dovel_error = identity)
    # Where there is no consensus to append, the same refusal.
    if (!is.null(attr(output, "status"))) {
      expect_s3_class(with, "dovel_value_error")
      expect_identical(as.vector(output), paste0("dovel: ", conditionMessage(with)))
      next
    }
    written <- file.path(folder, paste0("r.", extension))
    write_study(with, written)
    expect_identical(file_bytes(written), file_bytes(expected),
                     label = paste(basename(case[[1]]), paste(case[[3]], collapse = " ")))
  }
})

test_that("a consensus that cannot be made raises the library's condition", {
  study <- three_methods()
  cases <- list(
    # arguments, condition class, message
    list(list(min = 4), "dovel_value_error", "from 1 to 3, not 4"),
    list(list(min = 3), "dovel_value_error", "no consensus"),
    list(list(of = "D"), "dovel_lookup_error", "\"D\""),
    list(list(of = c("A", "A")), "dovel_value_error", "twice"),
    list(list(label = "B"), "dovel_value_error", "already has a dovelition labelled \"B\"")
  )
  for (case in cases) {
    condition <- tryCatch(do.call(consensus_partition, c(list(study), case[[1]])), error = identity)
    expect_s3_class(condition, case[[2]])
    expect_match(conditionMessage(condition), case[[3]], fixed = TRUE)
  }
  expect_identical(study_partitions(study), study_partitions(three_methods()))
  expect_error(consensus_partition(study, min = 2, min_share = 0.5), "not both")
  expect_error(consensus_partition(study, min = 1.5), "whole number")
  expect_error(consensus_partition(study, min_share = 0), "above 0 and at most 1")
  expect_error(consensus_partition(study, of = 0), "by number")
  expect_error(consensus_partition(list()), "expected a study read by read_study")
})
