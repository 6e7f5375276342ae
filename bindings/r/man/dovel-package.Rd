\name{dovel-package}
\alias{dovel-package}
\alias{dovel}
\docType{package}
\title{Species-delimitation studies in R}
\description{
Reads and writes studies (individuals split into subsets in several alternative ways, the
dovelitions, with scores, type records and localities) in the Matricial and XML forms through
the DovelParser library, and gives them as data frames: \code{\link{read_study}},
\code{\link{write_study}}, \code{\link{check_study}}, \code{\link{study_partitions}},
\code{\link{study_individuals}}, \code{\link{study_memberships}},
\code{\link{compare_partitions}}; it also brings other programs' partitions together into a
study (\code{\link{import_delimitation}}) and finds the consensus of a study's partitions
(\code{\link{consensus_partition}}).
}
\examples{
study <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
summary(study)
compare_partitions(study)[, c("first", "second", "adjusted_rand_index")]
}
