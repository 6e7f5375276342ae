test_that("every function of the package has its help page", {
  for (name in getNamespaceExports("dovel")) {
    expect_gt(length(help(name, package = "dovel", help_type = "text")), 0, label = name)
  }
})

test_that("the session of the README's section on R runs", {
  readme <- readLines(needed_path("DOVEL_README"), encoding = "UTF-8")
  start <- which(readme == "## R")
  expect_length(start, 1)
  fences <- which(startsWith(readme, "```"))
  open <- fences[fences > start][1]
  close <- fences[fences > open][1]
  expect_identical(readme[open], "```r")
  code <- readme[(open + 1):(close - 1)]
  old <- setwd(dirname(needed_path("DOVEL_README")))
  on.exit(setwd(old))
  session <- new.env()
  # As at the prompt: what an expression yields visibly is printed.
  output <- capture.output(for (expression in parse(text = code)) {
    result <- withVisible(eval(expression, envir = session))
    if (result$visible) print(result$value)
  })
  expect_true(any(startsWith(output, "<dovel_study> examples/frogs.dovel (Matricial)")))
  expect_true(any(grepl("cannot read tests/data/hostile/matricial_subset_zero.dovel", output, fixed = TRUE)))
  expect_true(any(grepl("cannot read tests/data/hostile/matricial_subset_zero.dovel line 16", output, fixed = TRUE)))
  expect_s3_class(session$newts, "dovel_study")
  expect_identical(names(study_partitions(session$voted)),
                   c(names(study_partitions(session$newts)), "consensus"))
  expect_true(any(startsWith(output, "<dovel_study> import of 3 files (XML)")))
})
