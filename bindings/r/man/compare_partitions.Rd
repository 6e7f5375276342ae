\name{compare_partitions}
\alias{compare_partitions}
\title{How far the partitions of a study agree}
\description{
Compares every pair of dovelitions over the individuals that both place (one that a dovelition
places in several subsets counts in the first), as \command{dovel compare} does.
}
\usage{
compare_partitions(study, index = NULL, reference = NULL, individuals = FALSE)
}
\arguments{
\item{study}{a study read by \code{\link{read_study}}.}
\item{index}{the indices to keep, by their short names (\code{"ari"}, \code{"mr"},
\code{"rand"}, \code{"ctax"}, \code{"nmi"}, \code{"vi"}) or their column names; all by
default.}
\item{reference}{a dovelition, by number or label: instead of the pairs, how every other
dovelition treats each subset of it, as \command{dovel compare --reference} tells.}
\item{individuals}{\code{TRUE}: instead of the pairs, the share of pairs of dovelitions that
place each individual with the same companions, as \command{dovel compare --individuals}.}
}
\value{
A data frame with one row per pair of distinct dovelitions, in the order of the study:
\item{first, second}{the two dovelitions' headings (as in \code{\link{study_partitions}});}
\item{compared}{the number of individuals that both place;}
\item{adjusted_rand_index}{Hubert and Arabie's adjusted Rand index: 1 for identical partitions,
about 0 for agreement by chance, below 0 for less; \code{NA} when no individual is compared;}
\item{match_ratio}{twice the identical subsets over the sum of both subset counts;}
\item{identical_subsets}{the number of subsets that hold exactly the same individuals in both;}
\item{rand_index}{the share of the pairs of compared individuals that both partitions treat
alike (together in both, or apart in both), 1 when one individual is compared;}
\item{ctax}{the taxonomic congruence index: (subsets of the join \eqn{-} 1) / (subsets of the
meet \eqn{-} 1), where the meet holds every non-empty intersection of a subset of one with a
subset of the other and the join the groups connected by \dQuote{in one subset of either}; 1
when both are one subset;}
\item{normalized_mutual_information}{twice the mutual information over the sum of both
partitions' entropies: 1 for identical partitions (and when both are one subset), 0 when only
one of them is one subset;}
\item{variation_of_information}{the sum of both entropies less twice the mutual information, in
bits: 0 for identical partitions.}
Every index is \code{NA} where no individual is compared, the empty cell of
\command{dovel compare --to tsv}. With \code{index}, the columns \code{first}, \code{second},
\code{compared} and the indices named.

With \code{reference}: one row per other dovelition and subset of the reference (the attribute
\code{reference} names it), with \code{dovelition}, \code{subset} (the reference's),
\code{fate} (\code{"match"}, \code{"split"}, \code{"lump"}, \code{"split_and_lump"} or
\code{"not_compared"}), \code{parts} (a list column: the other's subsets that hold its
individuals), \code{lumped_with} (a list column: the reference's subsets they share) and
\code{compared}.

With \code{individuals = TRUE}: one row per individual, lowest share first, with \code{labels},
\code{placed_by} (the dovelitions that place it), \code{pairs} (of them), \code{same_pairs}
(those that give it the same companions) and \code{share} (\code{NA} where fewer than two
dovelitions place it).
}
\examples{
study <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
pairs <- compare_partitions(study)
pairs[order(pairs$adjusted_rand_index), c("first", "second", "adjusted_rand_index")]
compare_partitions(study, index = c("ari", "ctax"))
compare_partitions(study, reference = "morphology")
head(compare_partitions(study, individuals = TRUE))
}
