\name{import_delimitation}
\alias{import_delimitation}
\alias{import_report}
\title{Other programs' partitions as one study}
\description{
Reads the partitions that delimitation programs and spreadsheets write (a two-column table of id
and group, a wide table of one column per method, ASAP, ABGD, PTP and bPTP, mPTP, GMYC's species
list, BPP's Imap) and makes one study of them, as \command{dovel import} does: each partition
becomes one dovelition, its groups the subsets and a group's support the subset's score. The
study's individuals are the ids of all files in the order first met. Every file is read before
the study is built: when one fails, nothing is made.
}
\usage{
import_delimitation(files, format = NULL, label = NULL, into = NULL, match = "exact",
                    header = NULL, column = NULL, add_individuals = FALSE, verbose = FALSE)
import_report(study)
}
\arguments{
\item{files}{the files to read (at least one).}
\item{format}{the layout of every file, or one layout per file: \code{"table"}, \code{"wide"},
\code{"asap"}, \code{"abgd"}, \code{"ptp"}, \code{"mptp"}, \code{"gmyc"} or \code{"bpp"};
\code{NULL} tells each file's layout from its first lines.}
\item{label}{the label of the partitions of the one file given. Without it a partition is
labelled by its own name in the file (a column heading, a rank), else by the file's name without
its extension; labels that repeat are numbered.}
\item{into}{a study (from \code{\link{read_study}}, or a file name) to start from: its
individuals, their attributes, its locations and dovelitions stay as they are and the partitions
are appended after its dovelitions. The study given is not changed: the result is a new study.}
\item{match}{\code{"exact"} matches ids as written; \code{"loose"} also across letter case and the
separators \code{_}, space and \code{|}, and reports each such match.}
\item{header}{for a two-column table, whether its first row is a header (\code{TRUE} or
\code{FALSE}); \code{NULL} guesses it.}
\item{column}{for a table, the heading of the group column (the first column stays the ids).}
\item{add_individuals}{with \code{into}: add the ids that the study does not hold, instead of
refusing them.}
\item{verbose}{give the import report as a message.}
\item{study}{a study made by \code{import_delimitation}.}
}
\value{
\code{import_delimitation} returns a study, an object of class \code{"dovel_study"} as
\code{\link{read_study}} returns, named after its file (or \code{"import of N files"}), or after
the study of \code{into}. It prints its form as the one it is written in by default: XML where a
subset has a label that is not a number (\code{north}), since the Matricial form numbers them;
\code{\link{write_study}} refuses a \code{.dovel} file for such a study.

\code{import_report} gives what the import read (also the attribute \code{"import_report"} of the
study), a list of
\item{partitions}{a data frame of one row per partition: \code{file}, \code{format} (the layout
it was read as), \code{dovelition} (its label in the study), \code{subsets}, \code{placed} (the
individuals it places), \code{one_group} and \code{everyone_alone} (\code{TRUE} for a partition
of one group, or of every individual alone);}
\item{loose_matches}{a data frame of the ids matched loosely: \code{file}, \code{line}, \code{id}
as the file wrote it, and the individual it was \code{matched} to;}
\item{added}{the individuals \code{add_individuals} added to the study of \code{into};}
\item{partly_placed}{the individuals that some of the imported partitions place and others not;}
\item{text}{the report for people, as \command{dovel import --verbose} gives it.}
}
\section{Errors}{
A file that cannot be read signals a \code{"dovel_file_error"}, one whose content fits no layout
(or not the one given), an id that the study of \code{into} lacks, or two ids of one file that
become one under loose matching, a \code{"dovel_format_error"}; the condition's \code{file},
\code{line} and \code{column} say where (see \code{\link{read_study}}).
}
\seealso{\code{\link{consensus_partition}}, \code{\link{study_partitions}},
\code{\link{write_study}}}
\examples{
files <- system.file("extdata", c("newts.mptp.txt", "newts.Imap.txt"), package = "dovel")
study <- import_delimitation(files, match = "loose")
study
import_report(study)$partitions
out <- file.path(tempdir(), "newts.xml")
write_study(study, out)
}
