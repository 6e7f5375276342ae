# The layouts the library reads, from its table.
import_formats <- function() .Call("dovel_import_formats", PACKAGE = "dovel")

import_delimitation <- function(files, format = NULL, label = NULL, into = NULL, match = "exact",
                                header = NULL, column = NULL, add_individuals = FALSE,
                                verbose = FALSE) {
  if (!is.character(files) || length(files) == 0L || anyNA(files) || !all(nzchar(files))) {
    stop("files must name at least one file", call. = FALSE)
  }
  files <- path.expand(files)
  if (is.null(format)) {
    format <- character()
  } else {
    if (!is.character(format) || anyNA(format) || !(length(format) %in% c(1L, length(files)))) {
      stop("format must be one layout for every file, or one per file", call. = FALSE)
    }
    unknown <- setdiff(format, import_formats())
    if (length(unknown) > 0L) {
      stop("no import format \"", unknown[[1]], "\": give one of ",
           paste(import_formats(), collapse = ", "), call. = FALSE)
    }
  }
  if (!is.null(label)) {
    if (!is.character(label) || length(label) != 1L || is.na(label) || !nzchar(label)) {
      stop("label must be one text", call. = FALSE)
    }
    if (length(files) > 1L) {
      stop("label names the partitions of one file; with several, each is named by its file",
           call. = FALSE)
    }
  }
  if (is.character(into)) into <- read_study(into)
  if (!is.null(into)) check_is_study(into)
  if (isTRUE(add_individuals) && is.null(into)) {
    stop("add_individuals adds to the study given as into", call. = FALSE)
  }
  match <- match.arg(match, c("exact", "loose"))
  if (!is.null(header) && !(is.logical(header) && length(header) == 1L && !is.na(header))) {
    stop("header must be TRUE, FALSE or NULL (guessed)", call. = FALSE)
  }
  if (!is.null(column) && !(is.character(column) && length(column) == 1L && !is.na(column))) {
    stop("column must be one column heading", call. = FALSE)
  }
  study <- dovel_call("dovel_import_delimitation", files, format, label, into, match, header,
                      column, isTRUE(add_individuals))
  if (isTRUE(verbose)) message(attr(study, "import_report")$text, appendLF = FALSE)
  study
}

import_report <- function(study) {
  check_is_study(study)
  attr(study, "import_report")
}
