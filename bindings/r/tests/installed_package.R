# Run by source_package.sh in a fresh R that knows only the scratch library: the package installed
# from its source tarball loads from there, works on its own example data, and runs the README's
# session on R from the project's folder.
library(dovel)
library_dir <- normalizePath(Sys.getenv("DOVEL_LIBRARY"))
stopifnot(identical(.libPaths()[1], library_dir),
          startsWith(normalizePath(find.package("dovel")), library_dir))

frogs <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
partitions <- study_partitions(frogs)
stopifnot(nrow(partitions) == 36L, identical(names(partitions)[1], "labels"),
          identical(levels(partitions[["mtDNA COI"]]), c("1", "2", "3", "4")))
saved <- tempfile(fileext = ".rds")
saveRDS(frogs, saved)
stopifnot(identical(study_partitions(readRDS(saved)), partitions))
svg <- plot_study(frogs, tempfile(fileext = ".svg"),
                  tree = system.file("extdata", "frogs.nwk", package = "dovel"))
stopifnot(startsWith(readLines(svg, n = 1, warn = FALSE), "<"))
cat("the installed package reads, saves and draws its example data\n")

readme <- readLines(Sys.getenv("DOVEL_README"), encoding = "UTF-8")
start <- which(readme == "## R")
fences <- which(startsWith(readme, "```"))
open <- fences[fences > start][1]
close <- fences[fences > open][1]
stopifnot(length(start) == 1L, identical(readme[open], "```r"))
setwd(dirname(Sys.getenv("DOVEL_README")))
session <- new.env()
output <- capture.output(for (expression in parse(text = readme[(open + 1):(close - 1)])) {
  result <- withVisible(eval(expression, envir = session))
  if (result$visible) print(result$value)
})
stopifnot(any(startsWith(output, "<dovel_study> examples/frogs.dovel (Matricial)")),
          inherits(session$voted, "dovel_study"))
cat("the README's session on R ran:", length(output), "lines of output\n")
