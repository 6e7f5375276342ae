\name{consensus_partition}
\alias{consensus_partition}
\alias{consensus_report}
\title{The subsets that most partitions of a study share, as a new dovelition}
\description{
Finds the subsets (as sets of members) that occur identically in at least \code{min} of the
chosen dovelitions, by default in more than half of them, and appends them to a copy of the
study as a new dovelition, as \command{dovel consensus} does. Each subset is scored by its
support, the share of the chosen dovelitions that hold it (subset score type \code{support});
the individuals in no such subset stay unplaced.

With \code{min} at most half of the dovelitions, subsets that qualify may overlap: they are taken
by falling vote, a subset that overlaps one already taken is left out, and overlapping subsets
with equal votes are all left out (their individuals stay unplaced).
}
\usage{
consensus_partition(study, min = NULL, min_share = NULL, of = NULL, label = "consensus")
consensus_report(study)
}
\arguments{
\item{study}{a study read by \code{\link{read_study}} (or made by
\code{\link{import_delimitation}}). It is not changed.}
\item{min}{the least number of the chosen dovelitions that must hold a subset (a whole number
from 1); \code{NULL}: more than half of them.}
\item{min_share}{the least share of them (above 0, at most 1), in place of \code{min}.}
\item{of}{the dovelitions that vote, by number (from 1, in the order of the study) or by label;
\code{NULL}: all of them.}
\item{label}{the new dovelition's label, which no dovelition of the study may already carry.}
}
\value{
\code{consensus_partition} returns a new study (class \code{"dovel_study"}) with the consensus as
its last dovelition, its subsets labelled \code{"1"}, \code{"2"}, \ldots in the order of their
first member. Where the records stood in the file that was read no longer goes with it: read
the written study again to check it with lines.

\code{consensus_report} gives what the consensus took (also the attribute \code{"consensus"} of
the study), a list of
\item{dovelitions}{the headings of the dovelitions that voted;}
\item{minimum}{the votes a subset needed;}
\item{subsets}{a data frame of the new dovelition's subsets: \code{subset} (its label),
\code{votes}, \code{support}, \code{size} and \code{members} (a list column: each subset's ids, a character vector);}
\item{left_out}{the same (without \code{subset}) for the subsets that qualified but were left out
for overlapping;}
\item{unplaced}{the individuals that no consensus subset holds.}
}
\section{Errors}{
A \code{"dovel_value_error"} for a \code{min} above the number of voting dovelitions, a
dovelition given twice, a consensus with no subset, or a label already taken; a
\code{"dovel_lookup_error"} for a dovelition of \code{of} that the study does not have.
}
\seealso{\code{\link{compare_partitions}}, \code{\link{import_delimitation}}}
\examples{
files <- system.file("extdata", c("newts.mptp.txt", "newts.Imap.txt"), package = "dovel")
study <- import_delimitation(files, match = "loose")
with_consensus <- consensus_partition(study, min = 2)
table(study_partitions(with_consensus)$consensus, useNA = "ifany")
consensus_report(with_consensus)$unplaced
}
