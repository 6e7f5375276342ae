# `dovel import` of the same files is what import_delimitation is held to.
cli_import <- function(out, ...) {
  run_cli("import", ..., "-o", out)
  read_study(out)
}

test_that("import_delimitation makes the study that `dovel import` makes", {
  folder <- tempfile("import")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  every <- sort(list.files(example_imports(), full.names = TRUE))
  cases <- list(
    # files, the arguments of import_delimitation, those of `dovel import`
    list(every, list(match = "loose"), c("--match", "loose")),
    list(example_imports("newts.mptp.txt"), list(), character()),
    list(example_imports("newts.mptp.txt"), list(label = "mPTP"), c("--label", "mPTP")),
    list(example_imports("bins.csv"), list(format = "table", header = FALSE),
         c("--format", "table", "--header", "no")),
    list(example_imports("methods_wide.csv"), list(format = "wide"), c("--format", "wide")),
    list(example_imports("morphology.tsv"), list(column = "clade"), c("--column", "clade"))
  )
  for (case in cases) {
    study <- do.call(import_delimitation, c(list(case[[1]]), case[[2]]))
    expect_s3_class(study, "dovel_study")
    expected <- cli_import(file.path(folder, "cli.xml"), case[[1]], case[[3]])
    label <- paste(basename(case[[1]]), collapse = " ")
    expect_identical(study_partitions(study), study_partitions(expected), label = label)
    expect_identical(study_memberships(study), study_memberships(expected), label = label)
    write_study(study, file.path(folder, "r.xml"))
    expect_identical(file_bytes(file.path(folder, "r.xml")), file_bytes(file.path(folder, "cli.xml")),
                     label = label)
  }
})

test_that("the import report says what was read from each file, as `dovel import --verbose`", {
  files <- sort(list.files(example_imports(), full.names = TRUE))
  study <- import_delimitation(files, match = "loose")
  report <- import_report(study)
  expect_identical(report, attr(study, "import_report"))
  expect_identical(names(report), c("partitions", "loose_matches", "added", "partly_placed", "text"))
  # One row per partition, each a dovelition of the study, from the file that held it.
  expect_identical(report$partitions$dovelition, names(study_partitions(study))[-1])
  expect_true(all(report$partitions$file %in% files))
  expect_setequal(unique(report$partitions$file), files)
  expect_identical(report$partitions$format[report$partitions$file == example_imports("newts.mptp.txt")], "mptp")
  placed <- colSums(!is.na(study_partitions(study)[-1]))
  expect_identical(report$partitions$placed, as.integer(unname(placed)))
  # The loose matches name their file and line, and the individual each id was taken for.
  expect_gt(nrow(report$loose_matches), 0)
  expect_true(all(report$loose_matches$matched %in% study_partitions(study)$labels))
  expect_false(any(report$loose_matches$id %in% study_partitions(study)$labels))
  first <- report$loose_matches[report$loose_matches$id == "MHNG 2741.51", ]
  expect_identical(first$file, example_imports("morphology.tsv"))
  expect_identical(first$line, 6L)
  expect_identical(first$matched, "MHNG_2741.51")
  # The text for people is the program's, without its lines naming the layout each file was read as.
  output <- suppressWarnings(system2(dovel_cli(), shQuote(c("import", "--match", "loose", "--verbose",
                                                             "-o", tempfile(fileext = ".xml"), files)),
                                     stdout = TRUE, stderr = TRUE))
  expect_null(attr(output, "status"))
  expect_identical(strsplit(report$text, "\n", fixed = TRUE)[[1]],
                   output[!grepl(": read as [a-z]+$", output)])
  # verbose = TRUE gives the same text as a message.
  expect_message(import_delimitation(files, match = "loose", verbose = TRUE),
                 substr(report$text, 1, 40), fixed = TRUE)
})

test_that("an import into a study appends to a new study and leaves the one given as it was", {
  folder <- tempfile("into")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  base <- import_delimitation(example_imports("newts.mptp.txt"), label = "mPTP")
  write_study(base, file.path(folder, "base.dovel"))
  before <- study_partitions(base)
  study <- import_delimitation(example_imports("newts.Imap.txt"), into = base, label = "BPP")
  expect_identical(study_partitions(base), before)
  expect_identical(names(study_partitions(study)), c("labels", "mPTP", "BPP"))
  expect_identical(study_partitions(study)[1:2], before)
  # Into a file, as `dovel import --into` does.
  again <- import_delimitation(example_imports("newts.Imap.txt"), into = file.path(folder, "base.dovel"),
                               label = "BPP")
  # (As XML: BPP's groups have names, such as "north", that the Matricial form cannot carry.)
  expected <- cli_import(file.path(folder, "cli.xml"), example_imports("newts.Imap.txt"),
                         "--into", file.path(folder, "base.dovel"), "--label", "BPP")
  expect_identical(study_partitions(again), study_partitions(expected))
  expect_identical(study_partitions(again), study_partitions(study))
})

test_that("ids the study imported into lacks are refused, or added with add_individuals", {
  base <- read_study(test_data("agreement", "three_methods.dovel"))
  file <- example_imports("newts.mptp.txt")
  condition <- tryCatch(import_delimitation(file, into = base), error = identity)
  expect_s3_class(condition, "dovel_format_error")
  expect_identical(condition$file, file)
  expect_type(condition$line, "integer")
  expect_match(conditionMessage(condition), paste0(file, ":10: \"NMBE_1043571\" is not among the individuals of "),
               fixed = TRUE)
  study <- import_delimitation(file, into = base, add_individuals = TRUE)
  partitions <- study_partitions(study)
  expect_identical(head(partitions$labels, 10), study_partitions(base)$labels)
  expect_identical(import_report(study)$added, partitions$labels[-(1:10)])
  expect_true(all(is.na(partitions$A[-(1:10)])))
})

test_that("a file that does not import raises a condition naming that file", {
  good <- example_imports("bins.csv")
  missing <- file.path(tempdir(), "no such file.csv")
  condition <- tryCatch(import_delimitation(c(good, missing)), error = identity)
  expect_s3_class(condition, "dovel_file_error")
  expect_identical(condition$file, missing)
  expect_match(conditionMessage(condition), "cannot open the file", fixed = TRUE)
  # A study is no layout of the importers: the file that fits none is the one named.
  study <- test_data("agreement", "three_methods.dovel")
  condition <- tryCatch(import_delimitation(c(good, study)), error = identity)
  expect_s3_class(condition, "dovel_format_error")
  expect_identical(condition$file, study)
  output <- run_cli("import", good, study, accept = 1L)
  expect_identical(as.vector(output), paste0("dovel: ", conditionMessage(condition)))
  # A layout given that the file does not have.
  condition <- tryCatch(import_delimitation(example_imports("newts.mptp.txt"), format = "asap"),
                        error = identity)
  expect_s3_class(condition, "dovel_format_error")
  expect_identical(condition$file, example_imports("newts.mptp.txt"))
})

test_that("the condition of an import of several files takes the failing file from the error", {
  # File names that hold ": ", so that the message alone cannot tell where the name ends.
  folder <- tempfile("colons")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  good <- file.path(folder, "bins")
  file.copy(example_imports("bins.csv"), good)
  empty <- file.path(folder, "bins: second run.csv")
  file.create(empty)
  condition <- tryCatch(import_delimitation(c(good, empty)), error = identity)
  expect_s3_class(condition, "dovel_format_error")
  expect_identical(condition$file, empty)
  expect_identical(conditionMessage(condition),
                   sub("^dovel: ", "", as.vector(run_cli("import", good, empty, accept = 1L))))
  missing <- file.path(folder, "bins: third run.csv")
  condition <- tryCatch(import_delimitation(c(good, missing)), error = identity)
  expect_s3_class(condition, "dovel_file_error")
  expect_identical(condition$file, missing)
})

test_that("import_delimitation refuses arguments it cannot use, before reading anything", {
  file <- example_imports("bins.csv")
  expect_error(import_delimitation(character()), "at least one file")
  expect_error(import_delimitation(file, format = "fasta"), "no import format \"fasta\"")
  expect_error(import_delimitation(c(file, file), format = c("table", "wide", "asap")), "one per file")
  expect_error(import_delimitation(c(file, example_imports("newts.mptp.txt")), label = "x"),
               "with several, each is named by its file")
  expect_error(import_delimitation(file, match = "fuzzy"), "should be one of")
  expect_error(import_delimitation(file, add_individuals = TRUE), "adds to the study given as into")
  expect_error(import_delimitation(file, into = list()), "expected a study read by read_study")
  expect_error(import_delimitation(file, header = "yes"), "header must be")
})
