\name{check_study}
\alias{check_study}
\title{Validate a study}
\description{
Reports what in a study is contradictory (errors), likely mistaken (warnings) or worth a remark
(notes), as \command{dovel check} does: members that are not among the individuals, an
individual in two subsets of one dovelition, localities that name no location, coordinates out of
range, empty subsets, counts that disagree with the rows, and so on.
}
\usage{
check_study(study)
}
\arguments{
\item{study}{a file name, read with the places of its records, or a study read by
\code{\link{read_study}} (its findings have lines only when it was read with
\code{positions = TRUE}).}
}
\value{
A data frame with one row per finding, in the order of their places in the file:
\item{severity}{a factor with levels \code{"error"}, \code{"warning"}, \code{"note"};}
\item{line, column}{integers: where the record stands in the file (\code{NA} where not known;
the column only for XML);}
\item{record}{the record concerned, for example \code{dovelition 2 ("morph")};}
\item{message}{what is wrong;}
\item{code}{a short stable name of the kind of finding, for scripts.}
The attribute \code{"file"} names the file as the read did.
}
\examples{
frogs <- system.file("extdata", "frogs.dovel", package = "dovel")
findings <- check_study(frogs)
table(findings$severity)
findings[findings$severity != "note", c("line", "record", "message")]
}
