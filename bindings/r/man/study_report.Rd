\name{study_report}
\alias{study_report}
\title{The whole study as one HTML page to share}
\description{
Writes the page of \command{dovel report}: one self-contained HTML file that opens in any
browser, offline, and asks for nothing outside itself. It shows the study with the findings of
\code{\link{check_study}}, a summary of each dovelition (subsets, singletons, the largest
subset, individuals placed and unplaced, its score), the figure of the partitions (beside the
tree when one is given), the agreement of every pair of dovelitions by each index of
\code{\link{compare_partitions}}, the majority consensus with its support and the individuals
whose companions change, with an alignment the barcode gap of each subset, and the files it
came from with their sizes and SHA-256 digests.
The tables sort and filter, and hovering a block of the figure marks the same members in every
column.
}
\usage{
study_report(study, path, tree = NULL, alignment = NULL)
}
\arguments{
\item{study}{a study read by \code{\link{read_study}} (read it with \code{positions = TRUE} for
the lines of the check's findings).}
\item{path}{the page to write, replaced only once the whole page is written.}
\item{tree}{a Newick or NEXUS file whose first tree is drawn beside the partitions and against
whose clades the subsets are held; \code{NULL} for none.}
\item{alignment}{aligned sequences (FASTA or PHYLIP) whose ids name individuals: the page then
ends with the share of subsets with a barcode gap in every dovelition, and the gap table and plot
of the first dovelition (raw distances, ids matched as written); \code{NULL} for none.}
}
\value{\code{path}, invisibly.}
\section{Errors}{
A \code{"dovel_file_error"} for a tree or an alignment that cannot be read or a page that cannot
be written, a \code{"dovel_format_error"} for a tree none of whose tips names an individual of the
study or a malformed alignment, a \code{"dovel_lookup_error"} for an alignment none of whose ids
names one. Nothing is written then.
}
\seealso{\code{\link{compare_partitions}}, \code{\link{consensus_partition}}}
\examples{
\dontrun{
study <- read_study("example-trees/skinks.dovel", positions = TRUE)
study_report(study, "skinks.html", tree = "example-trees/skinks.nwk")
}
}
