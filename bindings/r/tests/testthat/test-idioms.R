frogs_path <- function() file.path(examples_dir(), "frogs.dovel")

test_that("factor levels come in natural order, or in the study's own on request", {
  study <- study_of_groups(c("10", "2", "north 10", "north 9", "1"))
  partitions <- study_partitions(study)
  expect_identical(levels(partitions$groups), c("1", "2", "10", "north 9", "north 10"))
  expect_identical(levels(study_partitions(study, order = "document")$groups),
                   c("10", "2", "north 10", "north 9", "1"))
  # The cells stay what they were; only the levels are put in order.
  expect_identical(as.character(partitions$groups), c("10", "2", "north 10", "north 9", "1"))
  memberships <- study_memberships(study)
  expect_s3_class(memberships$subset, "factor")
  expect_identical(levels(memberships$subset), c("1", "2", "10", "north 9", "north 10"))
  expect_identical(levels(study_memberships(study, order = "document")$subset),
                   c("10", "2", "north 10", "north 9", "1"))
  expect_error(study_partitions(study, order = "alphabetical"), "natural")
})

test_that("every frame names the individuals' column labels", {
  study <- read_study(frogs_path())
  expect_identical(names(study_partitions(study))[1], "labels")
  expect_identical(names(study_individuals(study))[1], "labels")
  expect_identical(names(study_memberships(study))[1], "labels")
  expect_identical(names(compare_partitions(study, individuals = TRUE))[1], "labels")
})

test_that("summary gives the counts per dovelition, and print shows them", {
  study <- import_delimitation(example_imports(c("newts.mptp.txt", "newts.Imap.txt")),
                               match = "loose")
  counts <- summary(study)
  expect_s3_class(counts, "data.frame")
  expect_identical(counts$dovelition, c("newts.mptp", "newts.Imap"))
  expect_identical(counts$subsets, c(3L, 3L))
  expect_identical(counts$placed, c(12L, 11L))
  expect_identical(counts$unplaced, c(0L, 1L))
  shown <- capture.output(print(counts))
  expect_match(shown[1], "12 individuals, 2 dovelitions", fixed = TRUE)
  expect_true(any(grepl("newts.Imap +3 +11 +1", shown)))
  expect_true(any(grepl("newts.Imap: 3 subsets", capture.output(print(study)), fixed = TRUE)))
})

test_that("a study survives saveRDS and a saved workspace, reading itself back", {
  for (path in c(frogs_path(), file.path(examples_dir(), "salamanders.xml"))) {
    study <- read_study(path)
    file <- tempfile(fileext = ".rds")
    saveRDS(study, file)
    back <- readRDS(file)
    expect_identical(study_partitions(back), study_partitions(study))
    expect_identical(study_memberships(back), study_memberships(study))
    written <- tempfile(fileext = ".xml")
    write_study(back, written)
    expect_identical(file_bytes(written), file_bytes({
      original <- tempfile(fileext = ".xml")
      write_study(study, original)
      original
    }))
  }
  # A workspace saved by one R and loaded by another.
  workspace <- tempfile(fileext = ".RData")
  voted <- consensus_partition(read_study(test_data("agreement", "three_methods.dovel")), min = 2)
  save(voted, file = workspace)
  script <- tempfile(fileext = ".R")
  writeLines(c(sprintf("library(dovel, lib.loc = %s)", deparse(dirname(find.package("dovel")))),
               sprintf("load(%s)", deparse(workspace)),
               "cat(as.character(study_partitions(voted)$consensus), sep = ',')"), script)
  output <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
                    stdout = TRUE)
  expect_identical(output, paste(as.character(study_partitions(voted)$consensus), collapse = ","))
})

test_that("compare_partitions takes index, reference and individuals as `dovel compare` does", {
  study <- read_study(frogs_path())
  chosen <- compare_partitions(study, index = c("ari", "ctax"))
  expect_identical(names(chosen), c("first", "second", "compared", "adjusted_rand_index", "ctax"))
  expect_identical(chosen$ctax, compare_partitions(study)$ctax)
  expect_error(compare_partitions(study, index = "kappa"), "no agreement index")

  fates <- compare_partitions(study, reference = "morphology")
  expected <- read_cli_tsv("compare", frogs_path(), "--reference", "morphology", "--to", "tsv")
  expect_identical(attr(fates, "reference"), "morphology")
  expect_identical(fates$dovelition, expected$other)
  expect_identical(fates$subset, expected$reference_subset)
  expect_identical(fates$fate, expected$fate)
  expect_type(fates$parts, "list")
  expect_identical(vapply(fates$parts, paste, "", collapse = ","), expected$other_subsets)
  expect_identical(vapply(fates$lumped_with, paste, "", collapse = ","),
                   ifelse(is.na(expected$lumped_with), "", expected$lumped_with))
  expect_identical(compare_partitions(study, reference = 1), fates)

  stability <- compare_partitions(study, individuals = TRUE)
  expected <- read_cli_tsv("compare", frogs_path(), "--individuals", "--to", "tsv")
  expect_identical(stability$labels, expected$individual)
  expect_equal(stability$share, as.numeric(expected$share))
  expect_identical(stability$pairs, as.numeric(expected$pairs))
  expect_error(compare_partitions(study, reference = "morphology", individuals = TRUE), "one")
})

test_that("plot_study writes the picture of `dovel plot`, and plot draws it on the device", {
  folder <- tempfile("plot")
  dir.create(folder)
  tree <- file.path(dirname(examples_dir()), "example-trees", "frogs.nwk")
  for (case in list(list(args = character(), tree = NULL),
                    list(args = c("--tree", tree), tree = tree))) {
    ours <- plot_study(read_study(frogs_path()), file.path(folder, "ours.svg"), tree = case$tree)
    run_cli("plot", frogs_path(), file.path(folder, "theirs.svg"), case$args)
    expect_identical(file_bytes(ours), file_bytes(file.path(folder, "theirs.svg")))
  }
  expect_error(plot_study(read_study(frogs_path()), file.path(folder, "x.pdf")), "SVG")
  # rsvg is installed with the project's packages: without it plot() only writes a file.
  expect_true(requireNamespace("rsvg", quietly = TRUE))
  png_file <- file.path(folder, "device.png")
  blank_file <- file.path(folder, "blank.png")
  for (file in c(png_file, blank_file)) {
    grDevices::png(file, width = 400, height = 600)
    if (file == png_file) plot(read_study(frogs_path())) else grid::grid.newpage()
    grDevices::dev.off()
  }
  # The picture's bars and labels weigh far more than an empty page.
  expect_gt(file.size(png_file), 10 * file.size(blank_file))
})
