\name{write_study}
\alias{write_study}
\title{Write a study in either form}
\description{
Writes a study as Matricial text or as XML, exactly as \command{dovel convert} does. The file is
replaced only once the whole text is written, so a failed write leaves an earlier file as it was.
}
\usage{
write_study(study, path, form = NULL)
}
\arguments{
\item{study}{a study read by \code{\link{read_study}}.}
\item{path}{the file to write.}
\item{form}{\code{"matricial"} or \code{"xml"}; by default the form of the file's extension
(\code{.dovel} for Matricial text, \code{.xml} for XML).}
}
\value{\code{path}, invisibly.}
\details{
The Matricial form carries the partitions and their scores but not the individuals' attributes,
type records or localities; write XML to keep them.
}
\section{Errors}{A file that cannot be written signals a \code{"dovel_file_error"} condition
(see \code{\link{read_study}}).}
\examples{
study <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
xml <- file.path(tempdir(), "frogs.xml")
write_study(study, xml)
read_study(xml)
write_study(study, file.path(tempdir(), "frogs.txt"), form = "matricial")
}
