# Runs the package's testthat suite against the package installed in a library folder:
#   Rscript run_testthat.R LIBRARY TESTS
# The environment names the `dovel` program (DOVEL_CLI) whose output the frames are held to, and
# the examples and test data folders of the source tree.
arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) != 2L) stop("usage: Rscript run_testthat.R LIBRARY TESTS")
.libPaths(c(arguments[[1]], .libPaths()))
library(testthat)
library(dovel, lib.loc = arguments[[1]])
if (!startsWith(normalizePath(find.package("dovel")), normalizePath(arguments[[1]]))) {
  stop("the dovel package was not loaded from ", arguments[[1]])
}
results <- as.data.frame(test_dir(arguments[[2]], reporter = "summary", stop_on_failure = FALSE))
failed <- sum(results$failed) + sum(results$error)
cat(sprintf("%d passed, %d failed, %d skipped\n", sum(results$nb) - sum(results$failed),
            failed, sum(results$skipped)))
quit(status = if (failed > 0 || nrow(results) == 0) 1L else 0L)
