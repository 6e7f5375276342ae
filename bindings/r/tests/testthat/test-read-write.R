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
    # file, line, column, whether the message begins with "file:line:"
    list("matricial_subset_zero.dovel", 16L, NA_integer_, TRUE),
    list("matricial_truncated.dovel", 17L, NA_integer_, TRUE),
    list("matricial_invalid_utf8.dovel", 7L, NA_integer_, TRUE),
    list("matricial_no_date.dovel", NA_integer_, NA_integer_, FALSE),
    # The XML reader's own verdict, at a line and column.
    list("xml_billion_laughs.xml", 3L, 14L, TRUE),
    # Damaged XML, then read as Matricial text: the place of the XML parser's verdict, though the
    # Matricial reader's verdict has no line (or one without a column).
    list("xml_truncated.xml", 19L, 2L, FALSE),
    list("xml_truncated_in_a_tag.xml", 6L, 3L, FALSE),
    list("xml_invalid_utf8.xml", 3L, 24L, FALSE)
  )
  for (case in cases) {
    path <- test_data("hostile", case[[1]])
    condition <- tryCatch(read_study(path), error = identity)
    expect_identical(class(condition), c("dovel_format_error", "dovel_error", "error", "condition"))
    expect_identical(condition$file, path)
    expect_true(startsWith(conditionMessage(condition), path))
    expect_identical(condition$line, case[[2]], label = paste(case[[1]], "line"))
    expect_identical(condition$column, case[[3]], label = paste(case[[1]], "column"))
    numbered <- startsWith(conditionMessage(condition), paste0(path, ":", case[[2]], ":"))
    expect_identical(numbered, case[[4]], label = paste(case[[1]], "message"))
    # The message is the one `dovel` reports.
    output <- suppressWarnings(system2(dovel_cli(), c("info", shQuote(path)), stdout = TRUE, stderr = TRUE))
    expect_identical(attr(output, "status"), 1L)
    expect_identical(as.vector(output), paste0("dovel: ", conditionMessage(condition)))
  }
})

test_that("the line and column of every hostile file's condition are those its message names", {
  checked <- 0L
  for (path in list.files(test_data("hostile"), full.names = TRUE)) {
    condition <- tryCatch(read_study(path), error = identity)
    if (!inherits(condition, "dovel_format_error")) next
    message <- conditionMessage(condition)
    rest <- substring(message, nchar(path) + 1L)
    xml <- regmatches(rest, regexec("^: not well-formed XML at line ([0-9]+), column ([0-9]+): ", rest))[[1]]
    place <- regmatches(rest, regexec("^:([0-9]+)(:([0-9]+))?: ", rest))[[1]]
    if (length(xml) > 0) {
      expected <- as.integer(xml[2:3])
    } else if (length(place) > 0) {
      expected <- c(as.integer(place[[2]]), if (nzchar(place[[4]])) as.integer(place[[4]]) else NA_integer_)
    } else {
      expect_true(startsWith(rest, ": "), label = path)
      expected <- c(NA_integer_, NA_integer_)
    }
    expect_identical(c(condition$line, condition$column), expected, label = path)
    checked <- checked + 1L
  }
  expect_gt(checked, 0L)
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
