\name{compare_partitions}
\alias{compare_partitions}
\title{How far the partitions of a study agree}
\description{
Compares every pair of dovelitions over the individuals that both place (one that a dovelition
places in several subsets counts in the first), as \command{dovel compare} does.
}
\usage{
compare_partitions(study)
}
\arguments{
\item{study}{a study read by \code{\link{read_study}}.}
}
\value{
A data frame with one row per pair of distinct dovelitions, in the order of the study:
\item{first, second}{the two dovelitions' headings (as in \code{\link{study_partitions}});}
\item{compared}{the number of individuals that both place;}
\item{adjusted_rand_index}{Hubert and Arabie's adjusted Rand index: 1 for identical partitions,
about 0 for agreement by chance, below 0 for less; \code{NA} when no individual is compared;}
\item{match_ratio}{twice the identical subsets over the sum of both subset counts;}
\item{identical_subsets}{the number of subsets that hold exactly the same individuals in both.}
}
\examples{
\dontrun{
pairs <- compare_partitions(read_study("examples/frogs.dovel"))
pairs[order(pairs$adjusted_rand_index), ]
}
}
