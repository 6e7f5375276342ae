# The library's failures come back from the compiled code as "dovel_failure" lists; here they
# become conditions that name the file and, where known, the line and column.

dovel_condition <- function(failure, call = NULL) {
  structure(
    class = c(failure$class, if (failure$class != "dovel_error") "dovel_error", "error", "condition"),
    list(message = failure$message, call = call, file = failure$file,
         line = failure$line, column = failure$column)
  )
}

# Calls an entry point of the compiled code, signalling its failure as a condition of the caller.
dovel_call <- function(entry, ..., call = sys.call(-1)) {
  result <- .Call(entry, ..., PACKAGE = "dovel")
  if (inherits(result, "dovel_failure")) stop(dovel_condition(result, call))
  result
}

check_is_study <- function(study) {
  if (!inherits(study, "dovel_study")) {
    stop("expected a study read by read_study(), not an object of class ",
         paste(class(study), collapse = "/"), call. = FALSE)
  }
  invisible(study)
}

check_is_path <- function(path, what = "path") {
  if (!is.character(path) || length(path) != 1L || is.na(path) || !nzchar(path)) {
    stop(what, " must be one file name", call. = FALSE)
  }
  path.expand(path)
}
