trees_dir <- function(...) file.path(dirname(examples_dir()), "example-trees", ...)

test_that("study_report writes the page of `dovel report`", {
  out <- tempfile(fileext = ".html")
  cli_out <- tempfile(fileext = ".html")
  on.exit(unlink(c(out, cli_out)))
  study <- read_study(trees_dir("skinks.dovel"), positions = TRUE)
  expect_identical(study_report(study, out, tree = trees_dir("skinks.nwk")), out)
  run_cli("report", trees_dir("skinks.dovel"), "--tree", trees_dir("skinks.nwk"), "-o", cli_out)
  body <- function(path) {
    text <- paste(readLines(path, encoding = "UTF-8"), collapse = "\n")
    sub("<footer.*", "", sub(".*<body>", "", text))
  }
  # The same page as the command line's up to the footer, which tells how each was made.
  expect_identical(body(out), body(cli_out))
  page <- paste(readLines(out, encoding = "UTF-8"), collapse = "\n")
  digest <- function(path) {
    strsplit(system2("sha256sum", shQuote(path), stdout = TRUE), " ")[[1]][1]
  }
  expect_true(grepl(digest(trees_dir("skinks.dovel")), page, fixed = TRUE))
  expect_true(grepl(digest(trees_dir("skinks.nwk")), page, fixed = TRUE))
  expect_true(grepl("dovel for R", page, fixed = TRUE))
})

test_that("a failed report writes nothing and names the file", {
  folder <- tempfile()
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  out <- file.path(folder, "page.html")
  study <- read_study(trees_dir("skinks.dovel"))
  expect_error(study_report(study, out, tree = file.path(folder, "none.nwk")),
               class = "dovel_file_error", regexp = "none.nwk")
  writeLines("(x,(y,z));", file.path(folder, "strangers.nwk"))
  expect_error(study_report(study, out, tree = file.path(folder, "strangers.nwk")),
               class = "dovel_format_error", regexp = "strangers.nwk")
  expect_error(study_report(study, out, alignment = file.path(folder, "seqs.fasta")),
               class = "dovel_file_error", regexp = "seqs.fasta")
  writeLines(c(">x", "ACGT", ">y", "ACGA"), file.path(folder, "strangers.fasta"))
  expect_error(study_report(study, out, alignment = file.path(folder, "strangers.fasta")),
               class = "dovel_lookup_error", regexp = "strangers.fasta")
  expect_error(study_report("not a study", out), "expected a study")
  expect_identical(sort(list.files(folder)), c("strangers.fasta", "strangers.nwk"))
})

test_that("study_report with an alignment adds the barcode gap of `dovel report --alignment`", {
  out <- tempfile(fileext = ".html")
  cli_out <- tempfile(fileext = ".html")
  on.exit(unlink(c(out, cli_out)))
  alignment <- file.path(dirname(examples_dir()), "example-sequences", "frogs_coi.fasta")
  study <- read_study(file.path(examples_dir(), "frogs.dovel"))
  study_report(study, out, alignment = alignment)
  run_cli("report", file.path(examples_dir(), "frogs.dovel"), "--alignment", alignment,
          "-o", cli_out)
  gap <- function(path) {
    text <- paste(readLines(path, encoding = "UTF-8"), collapse = "\n")
    sub("</section>.*", "", sub(".*<section id=\"gap\">", "", text))
  }
  expect_identical(gap(out), gap(cli_out))
  expect_true(grepl("id=\"gap-table\"", gap(out), fixed = TRUE))
})
