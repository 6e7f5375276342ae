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

check_order <- function(order) {
  if (!is.character(order) || length(order) < 1L || anyNA(order)) {
    stop("order must be \"natural\" or \"document\"", call. = FALSE)
  }
  identical(match.arg(order, c("natural", "document")), "natural")
}

study_partitions <- function(study, order = c("natural", "document")) {
  check_is_study(study)
  dovel_call("dovel_study_partitions", study, check_order(order))
}

study_individuals <- function(study) {
  check_is_study(study)
  dovel_call("dovel_study_individuals", study)
}

study_memberships <- function(study, order = c("natural", "document")) {
  check_is_study(study)
  dovel_call("dovel_study_memberships", study, check_order(order))
}

summary.dovel_study <- function(object, ...) {
  partitions <- study_partitions(object)
  dovelitions <- names(partitions)[-1L]
  placed <- vapply(partitions[-1L], function(column) sum(!is.na(column)), integer(1))
  subsets <- dovel_call("dovel_study_summary", object)$subsets
  frame <- data.frame(dovelition = dovelitions, subsets = unname(as.integer(subsets)),
                      placed = unname(placed), unplaced = nrow(partitions) - unname(placed),
                      stringsAsFactors = FALSE)
  structure(frame, class = c("summary.dovel_study", "data.frame"),
            individuals = nrow(partitions), study = dovel_call("dovel_study_summary", object)$name)
}

print.summary.dovel_study <- function(x, ...) {
  cat("Study ", attr(x, "study"), ": ", attr(x, "individuals"), " individuals, ", nrow(x),
      " dovelitions\n", sep = "")
  print(as.data.frame(unclass(x), stringsAsFactors = FALSE), row.names = FALSE, ...)
  invisible(x)
}

# The indices of compare_partitions(), by their short names as `dovel compare --index` takes them.
agreement_indices <- c(ari = "adjusted_rand_index", mr = "match_ratio", rand = "rand_index",
                       ctax = "ctax", nmi = "normalized_mutual_information",
                       vi = "variation_of_information")

compare_partitions <- function(study, index = NULL, reference = NULL, individuals = FALSE) {
  check_is_study(study)
  if (!is.null(reference) && isTRUE(individuals)) {
    stop("reference and individuals give different tables: ask for one", call. = FALSE)
  }
  if (!is.null(index) && (!is.null(reference) || isTRUE(individuals))) {
    stop("index chooses the indices of the pairs, not of reference or individuals", call. = FALSE)
  }
  if (!is.null(reference)) {
    if (is.numeric(reference)) reference <- format(reference, scientific = FALSE, trim = TRUE)
    if (!is.character(reference) || length(reference) != 1L || is.na(reference)) {
      stop("reference must name one dovelition, by number or label", call. = FALSE)
    }
    return(dovel_call("dovel_compare_reference", study, reference))
  }
  if (isTRUE(individuals)) return(dovel_call("dovel_individual_stability", study))
  pairs <- dovel_call("dovel_compare_partitions", study)
  if (is.null(index)) return(pairs)
  if (!is.character(index) || length(index) == 0L || anyNA(index)) {
    stop("index must name indices: ", paste(names(agreement_indices), collapse = ", "),
         call. = FALSE)
  }
  columns <- ifelse(index %in% names(agreement_indices), agreement_indices[index], index)
  unknown <- setdiff(columns, agreement_indices)
  if (length(unknown) > 0L) {
    stop("no agreement index \"", unknown[[1]], "\": give some of ",
         paste(names(agreement_indices), collapse = ", "), call. = FALSE)
  }
  pairs[, c("first", "second", "compared", unique(columns)), drop = FALSE]
}

check_tree <- function(tree) {
  if (is.null(tree)) return(NULL)
  check_is_path(tree, "tree")
}

check_plot_options <- function(tree, order_by, width) {
  if (!is.null(tree) && (!is.null(order_by) || !is.null(width))) {
    stop("order_by and width draw the picture without a tree", call. = FALSE)
  }
  if (!is.null(order_by) && !(is.character(order_by) && length(order_by) == 1L &&
                              !is.na(order_by))) {
    stop("order_by must name one dovelition", call. = FALSE)
  }
  if (!is.null(width) && !(is.numeric(width) && length(width) == 1L && !is.na(width) &&
                           width > 0)) {
    stop("width must be one number of pixels", call. = FALSE)
  }
}

study_picture <- function(study, tree, order_by, width, match) {
  check_plot_options(tree, order_by, width)
  dovel_call("dovel_study_picture", study, check_tree(tree), order_by,
             if (is.null(width)) NULL else as.double(width), match.arg(match, c("exact", "loose")))
}

plot_study <- function(study, file, tree = NULL, order_by = NULL, width = NULL,
                       match = "exact") {
  check_is_study(study)
  file <- check_is_path(file, "file")
  svg <- study_picture(study, tree, order_by, width, match)
  extension <- tolower(tools::file_ext(file))
  if (identical(extension, "svg")) {
    dovel_call("dovel_write_text", file, svg)
  } else if (identical(extension, "png")) {
    if (!requireNamespace("rsvg", quietly = TRUE)) {
      stop("a PNG picture is drawn with the rsvg package, which is not installed: ",
           "name the file .svg", call. = FALSE)
    }
    rsvg::rsvg_png(charToRaw(enc2utf8(svg)), file)
  } else {
    stop("the picture is written as SVG (.svg) or PNG (.png), not \"", basename(file), "\"",
         call. = FALSE)
  }
  invisible(file)
}

plot.dovel_study <- function(x, tree = NULL, order_by = NULL, width = NULL, match = "exact",
                             ...) {
  svg <- study_picture(x, tree, order_by, width, match)
  if (!requireNamespace("rsvg", quietly = TRUE)) {
    file <- tempfile("dovel-", fileext = ".svg")
    dovel_call("dovel_write_text", file, svg)
    message("the rsvg package draws the picture on a device and is not installed: ",
            "the picture is in ", file)
    return(invisible(file))
  }
  pixels <- grDevices::dev.size("px")
  image <- rsvg::rsvg_nativeraster(charToRaw(enc2utf8(svg)), width = max(1, round(pixels[[1]])))
  grid::grid.newpage()
  grid::grid.raster(image)
  invisible(x)
}
