test_that("every example reads as a study that prints its name, form and dovelitions", {
  for (path in example_files()) {
    study <- read_study(path)
    expect_s3_class(study, "dovel_study")
    printed <- capture.output(print(study))
    form <- if (endsWith(path, ".xml")) "XML" else "Matricial"
    expect_equal(printed[[1]], sprintf("<dovel_study> %s (%s)", path, form))
    headings <- names(study_partitions(study))[-1]
    plural <- function(count, word) paste0(count, " ", word, if (count != 1) "s")
    expect_identical(printed[[2]], paste0("  ", plural(nrow(study_partitions(study)), "individual"),
                                          ", ", plural(length(headings), "dovelition")))
    expect_equal(length(printed), 2 + length(headings))
    expect_equal(sub(": .*", "", trimws(printed[-(1:2)])), headings)
  }
})

test_that("a study written and read again writes the same text, in either form", {
  folder <- tempfile("roundtrip")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  for (path in example_files()) {
    study <- read_study(path)
    for (extension in c("dovel", "xml")) {
      first <- file.path(folder, paste0("first.", extension))
      second <- file.path(folder, paste0("second.", extension))
      expect_identical(write_study(study, first), first)
      again <- read_study(first)
      write_study(again, second)
      expect_identical(file_bytes(second), file_bytes(first))
      expect_identical(study_partitions(again), study_partitions(study))
      expect_identical(study_memberships(again), study_memberships(study))
      # The Matricial form has no attributes of individuals; the XML form keeps them all.
      if (extension == "xml" || !endsWith(path, ".xml")) {
        expect_identical(study_individuals(again), study_individuals(study))
      }
    }
    # What `dovel convert` writes is what write_study writes.
    converted <- file.path(folder, "converted.xml")
    run_cli("convert", path, converted)
    write_study(study, file.path(folder, "written.xml"))
    expect_identical(file_bytes(file.path(folder, "written.xml")), file_bytes(converted))
  }
})

test_that("the form follows the extension unless it is given", {
  folder <- tempfile("forms")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  study <- read_study(file.path(examples_dir(), "frogs.dovel"))
  out <- file.path(folder, "study.txt")
  expect_error(write_study(study, out), "cannot tell the form")
  expect_false(file.exists(out))
  write_study(study, out, form = "xml")
  expect_identical(capture.output(print(read_study(out)))[[1]], sprintf("<dovel_study> %s (XML)", out))
  write_study(study, out, form = "matricial")
  expect_match(capture.output(print(read_study(out)))[[1]], "(Matricial)", fixed = TRUE)
  expect_error(write_study(study, out, form = "json"), "should be one of")
  expect_error(write_study(list(), out), "expected a study read by read_study")
})

test_that("a file that cannot be opened raises a dovel_file_error naming it", {
  missing <- file.path(tempdir(), "no such study.dovel")
  condition <- tryCatch(read_study(missing), error = identity)
  expect_s3_class(condition, "dovel_file_error")
  expect_identical(class(condition), c("dovel_file_error", "dovel_error", "error", "condition"))
  expect_identical(condition$file, missing)
  expect_match(conditionMessage(condition), "cannot open the file", fixed = TRUE)
  expect_identical(deparse(conditionCall(condition)), "read_study(missing)")
  # A folder where a file is to be written.
  study <- read_study(file.path(examples_dir(), "frogs.dovel"))
  target <- file.path(tempdir(), "no such folder", "out.dovel")
  expect_error(write_study(study, target), class = "dovel_file_error")
})

test_that("a damaged file raises a dovel_format_error with its file, line and column", {
  cases <- list(
    # file, the line that the message names
    list("matricial_subset_zero.dovel", 16L),
    list("matricial_truncated.dovel", 17L),
    list("xml_truncated.xml", NA_integer_)
  )
  for (case in cases) {
    path <- test_data("hostile", case[[1]])
    condition <- tryCatch(read_study(path), error = identity)
    expect_identical(class(condition), c("dovel_format_error", "dovel_error", "error", "condition"))
    expect_identical(condition$file, path)
    expect_true(startsWith(conditionMessage(condition), path))
    expect_type(condition$line, "integer")
    expect_type(condition$column, "integer")
    if (!is.na(case[[2]])) expect_match(conditionMessage(condition), paste0(path, ":", case[[2]], ":"), fixed = TRUE)
    # Where the error carries its line, it is the one its message names.
    if (!is.na(condition$line)) expect_identical(condition$line, case[[2]])
    # The message is the one `dovel` reports.
    output <- suppressWarnings(system2(dovel_cli(), c("info", shQuote(path)), stdout = TRUE, stderr = TRUE))
    expect_identical(attr(output, "status"), 1L)
    expect_identical(as.vector(output), paste0("dovel: ", conditionMessage(condition)))
  }
})

test_that("every hostile file either reads or raises a condition of the package", {
  for (path in list.files(test_data("hostile"), full.names = TRUE)) {
    result <- tryCatch(read_study(path), dovel_error = identity)
    if (inherits(result, "dovel_study")) {
      expect_s3_class(study_partitions(result), "data.frame")
    } else {
      expect_s3_class(result, "dovel_error")
      expect_identical(result$file, path)
      expect_true(class(result)[[1]] %in%
                    c("dovel_format_error", "dovel_value_error", "dovel_file_error"))
    }
  }
})
