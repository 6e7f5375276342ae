library(testthat)
library(dovel)
test_check("dovel")
