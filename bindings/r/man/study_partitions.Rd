\name{study_partitions}
\alias{study_partitions}
\alias{study_individuals}
\alias{study_memberships}
\title{A study's partitions, individuals and memberships as data frames}
\description{
\code{study_partitions} gives the study as one row per individual and one column per
dovelition, the layout that code joining delimitation results and plotting them on a tree
expects. \code{study_individuals} gives the individuals with their attributes,
\code{study_memberships} every membership in long form.
}
\usage{
study_partitions(study, order = c("natural", "document"))
study_individuals(study)
study_memberships(study, order = c("natural", "document"))
}
\arguments{
\item{study}{a study read by \code{\link{read_study}}.}
\item{order}{the order of the factors' levels: \code{"natural"} (the default) sorts the subset
labels as people do, numbers by their value (\code{"2"} before \code{"10"}, \code{"north 9"}
before \code{"north 10"}); \code{"document"} keeps the study's own order of its subsets.}
}
\value{
\code{study_partitions}: a data frame whose first column, \code{labels}, holds the individuals'
ids (those of the study's individuals in order, then the members it does not list, in the order
in which the dovelitions first name them), then one factor per dovelition, headed by the
dovelition's label (followed by its number in parentheses where two dovelitions share a label,
\code{"dovelition N"} where it has none), as \command{dovel table} heads its columns. The levels
are the dovelition's subset labels in natural order (or in document order, see \code{order}); an individual that the dovelition does not
place is \code{NA}, and one that it places in several subsets has the level of their labels
joined by \code{";"}.

\code{study_individuals}: a data frame with the same rows, the column \code{labels} and one column per
attribute of the individuals (in the order in which they first name them, without their type
records): numeric where every value is a number, logical where every one is a boolean, otherwise
the text that \command{dovel table --attributes} writes; \code{NA} where an individual has no
such attribute.

\code{study_memberships}: a data frame with one row per membership, dovelition by dovelition:
\code{labels} and \code{dovelition} (factors over the individuals and the headings),
\code{subset} (a factor over every subset label of the study, ordered as \code{order} says) and \code{score} (numeric, \code{NA} without one).
}
\details{
The individuals' column is \code{labels} in every frame of the package, as the field's R tools
name the tip labels of a tree, so that frames join on it.


Each column is filled at once from the library's walk over the study, so a study of a million
memberships becomes a data frame in about the time it takes to read it.
}
\seealso{\code{\link{compare_partitions}}}
\examples{
study <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
partitions <- study_partitions(study)
table(partitions[["morphology"]], partitions[["mtDNA COI"]])
head(study_individuals(study))
aggregate(score ~ dovelition, study_memberships(study), mean)
}
