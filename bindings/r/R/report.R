study_report <- function(study, path, tree = NULL, alignment = NULL) {
  check_is_study(study)
  path <- check_is_path(path)
  if (!is.null(tree)) tree <- check_is_path(tree, "tree")
  if (!is.null(alignment)) alignment <- check_is_path(alignment, "alignment")
  dovel_call("dovel_study_report", study, path, tree, alignment)
  invisible(path)
}
