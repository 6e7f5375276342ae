# What the tests compare with: the `dovel` program of the same build tree, and the source tree's
# examples and test data, named by the environment that ctest sets.
needed_path <- function(variable) {
  value <- Sys.getenv(variable)
  if (!nzchar(value)) stop(variable, " is not set: run the suite through ctest")
  value
}
dovel_cli <- function() needed_path("DOVEL_CLI")
examples_dir <- function() needed_path("DOVEL_EXAMPLES")
test_data <- function(...) file.path(needed_path("DOVEL_TEST_DATA"), ...)
example_files <- function() {
  files <- list.files(examples_dir(), pattern = "\\.(dovel|xml)$", full.names = TRUE)
  stopifnot(length(files) > 0)
  files
}

# The output of `dovel ARGS…`, failing the test when the program ends with another status than
# those accepted.
run_cli <- function(..., accept = 0L) {
  output <- suppressWarnings(system2(dovel_cli(), shQuote(c(...)), stdout = TRUE, stderr = TRUE))
  status <- attr(output, "status")
  if (!is.null(status) && !(status %in% accept)) stop("dovel ", paste(...), " failed: ", paste(output, collapse = "\n"))
  output
}

# A TSV of `dovel table` or `dovel compare` as a frame of texts, empty cells NA.
read_cli_tsv <- function(...) {
  lines <- run_cli(...)
  read.delim(text = paste(lines, collapse = "\n"), sep = "\t", quote = "", na.strings = "",
             colClasses = "character", check.names = FALSE, comment.char = "",
             encoding = "UTF-8")
}

# The check files (all of them) and the examples: studies of every shape the tests meet.
study_files <- function() {
  c(example_files(), list.files(test_data("check"), full.names = TRUE))
}

# A file's bytes, for comparing written texts exactly.
file_bytes <- function(path) readBin(path, "raw", file.size(path))

example_imports <- function(...) {
  file.path(dirname(needed_path("DOVEL_EXAMPLES")), "example-imports", ...)
}


# Labels sorted as people sort them, written here apart from the library: each label's runs of
# digits padded with zeros to one width, so that a plain sort puts "2" before "10".
natural_sorted <- function(labels) {
  padded <- vapply(labels, function(label) {
    runs <- regmatches(label, gregexpr("[0-9]+|[^0-9]+", label))[[1]]
    digits <- grepl("^[0-9]", runs)
    runs[digits] <- paste0(strrep("0", 40 - nchar(runs[digits])), runs[digits])
    paste(runs, collapse = "")
  }, "")
  labels[order(padded, labels, method = "radix")]
}

# A study imported from a two-column table of ids and groups, written to a scratch file.
study_of_groups <- function(groups) {
  table <- tempfile(fileext = ".csv")
  writeLines(c("id,group", paste0("ID", seq_along(groups), ",", groups)), table)
  import_delimitation(table, label = "groups")
}
