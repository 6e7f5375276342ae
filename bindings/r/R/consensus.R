consensus_partition <- function(study, min = NULL, min_share = NULL, of = NULL,
                                label = "consensus") {
  check_is_study(study)
  # Only what R must know to hand the values over is checked here; what a consensus can take (not
  # both min and min_share, a share above 0 and at most 1, as many votes as dovelitions at most)
  # is the library's rule, in the library's words.
  if (!is.null(min) && !(is.numeric(min) && length(min) == 1L && !is.na(min) && min >= 1 &&
                         min == trunc(min) && min <= .Machine$integer.max)) {
    stop("min must be a whole number of dovelitions from 1", call. = FALSE)
  }
  if (!is.null(min_share) && !(is.numeric(min_share) && length(min_share) == 1L &&
                               !is.na(min_share))) {
    stop("min_share must be one number", call. = FALSE)
  }
  if (!is.null(of)) {
    if (is.numeric(of)) {
      if (anyNA(of) || any(of < 1 | of != trunc(of))) {
        stop("of must give dovelitions by number (from 1) or by label", call. = FALSE)
      }
      of <- format(of, scientific = FALSE, trim = TRUE)
    }
    if (!is.character(of) || length(of) == 0L || anyNA(of)) {
      stop("of must give dovelitions by number (from 1) or by label", call. = FALSE)
    }
  }
  if (!is.character(label) || length(label) != 1L || is.na(label) || !nzchar(label)) {
    stop("label must be one text", call. = FALSE)
  }
  dovel_call("dovel_consensus_partition", study, if (is.null(min)) NULL else as.double(min),
             if (is.null(min_share)) NULL else as.double(min_share), of, label)
}

consensus_report <- function(study) {
  check_is_study(study)
  attr(study, "consensus")
}
