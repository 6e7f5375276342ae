read_study <- function(path, positions = FALSE) {
  path <- check_is_path(path)
  dovel_call("dovel_read_study", path, isTRUE(positions))
}

write_study <- function(study, path, form = NULL) {
  check_is_study(study)
  path <- check_is_path(path)
  if (is.null(form)) {
    form <- switch(tolower(tools::file_ext(path)), dovel = "matricial", xml = "xml",
      stop("cannot tell the form from \"", path,
           "\": name it .dovel or .xml, or give form = \"matricial\" or \"xml\"", call. = FALSE))
  }
  form <- match.arg(form, c("matricial", "xml"))
  dovel_call("dovel_write_study", study, path, identical(form, "xml"))
  invisible(path)
}

print.dovel_study <- function(x, ...) {
  summary <- dovel_call("dovel_study_summary", x)
  cat("<dovel_study> ", summary$name, " (", summary$form, ")\n", sep = "")
  cat("  ", summary$individuals, if (summary$individuals == 1) " individual" else " individuals",
      ", ", length(summary$subsets),
      if (length(summary$subsets) == 1) " dovelition" else " dovelitions", "\n", sep = "")
  for (heading in names(summary$subsets)) {
    count <- summary$subsets[[heading]]
    cat("  ", heading, ": ", count, if (count == 1) " subset" else " subsets", "\n", sep = "")
  }
  invisible(x)
}

check_study <- function(study) {
  if (is.character(study)) study <- read_study(study, positions = TRUE)
  check_is_study(study)
  dovel_call("dovel_check_study", study)
}

study_partitions <- function(study) {
  check_is_study(study)
  dovel_call("dovel_study_partitions", study)
}

study_individuals <- function(study) {
  check_is_study(study)
  dovel_call("dovel_study_individuals", study)
}

study_memberships <- function(study) {
  check_is_study(study)
  dovel_call("dovel_study_memberships", study)
}

compare_partitions <- function(study) {
  check_is_study(study)
  dovel_call("dovel_compare_partitions", study)
}
