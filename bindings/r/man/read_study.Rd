\name{read_study}
\alias{read_study}
\alias{print.dovel_study}
\alias{summary.dovel_study}
\alias{print.summary.dovel_study}
\title{Read a species-delimitation study}
\description{
Reads a study from a file in either form, Matricial text or XML, told from its content: a
well-formed XML file is read as XML, anything else as Matricial text. The study stays in the
library's memory; the other functions of the package look at it through the returned object.
}
\usage{
read_study(path, positions = FALSE)
\method{print}{dovel_study}(x, ...)
\method{summary}{dovel_study}(object, ...)
}
\arguments{
\item{path}{the file to read (one file name).}
\item{positions}{keep where each record stood in the file, so that \code{\link{check_study}} of
the study reports lines (and, for XML, columns).}
\item{x, object}{a study read by \code{read_study}.}
\item{...}{ignored.}
}
\value{
An object of class \code{"dovel_study"}: an external pointer to the study as the library read it.
It prints its file, its form, the number of individuals and each dovelition's subset count. It keeps the study's text as well, so that a copy saved with \code{saveRDS} or in a
workspace reads itself back when it is next used (where each record stood in the file is not
kept).
}
\section{Summary}{
\code{summary} gives a data frame of class \code{"summary.dovel_study"}, one row per
dovelition: \code{dovelition} (its heading), \code{subsets}, \code{placed} and
\code{unplaced} (the individuals it places and leaves out).
}
\section{Errors}{
A file that cannot be opened or read signals a condition of class
\code{c("dovel_file_error", "dovel_error", "error", "condition")}; a file whose content does not
read signals \code{"dovel_format_error"} (or \code{"dovel_value_error"} for a value that does not
read as a number or a date) in place of the first class. Each condition has the fields
\code{file}, \code{line} and \code{column} (integers, \code{NA} where not known) beside its
message, which names the file and the line as the \command{dovel} program does.
}
\seealso{\code{\link{write_study}}, \code{\link{study_partitions}}, \code{\link{check_study}}}
\examples{
study <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
study
summary(study)
saved <- tempfile(fileext = ".rds")
saveRDS(study, saved)
study_partitions(readRDS(saved))[1:3, ]
damaged <- tempfile(fileext = ".dovel")
writeLines(c("project_name = damaged", "n_dovelitions = x"), damaged)
tryCatch(read_study(damaged),
         dovel_format_error = function(e) cat("line", e$line, ":", conditionMessage(e), "\n"))
}
