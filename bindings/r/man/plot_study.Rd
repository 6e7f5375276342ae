\name{plot_study}
\alias{plot_study}
\alias{plot.dovel_study}
\title{The picture of a study's partitions}
\description{
Draws the figure of species-delimitation papers, as \command{dovel plot} does: the individuals
down the side and one column per dovelition, each subset a coloured bar, a subset and its match
in another column in one colour; with \code{tree}, the tree drawn on the left with its tips in
the rows. \code{plot_study} writes it to a file; \code{plot} draws it on the current device.
}
\usage{
plot_study(study, file, tree = NULL, order_by = NULL, width = NULL, match = "exact")
\method{plot}{dovel_study}(x, tree = NULL, order_by = NULL, width = NULL, match = "exact", ...)
}
\arguments{
\item{study, x}{a study read by \code{\link{read_study}}.}
\item{file}{the file to write: \code{.svg}, or \code{.png} when the \pkg{rsvg} package is
installed. It is replaced only once its new content is complete.}
\item{tree}{a Newick or NEXUS file whose first tree is drawn beside the partitions.}
\item{order_by}{the dovelition (by label) whose subsets order the individuals; the first by
default. Not with \code{tree}, whose tips give the order.}
\item{width}{the picture's width in pixels; not with \code{tree}.}
\item{match}{how tips are matched to the individuals' ids: \code{"exact"}, or \code{"loose"}
(letter case and the separators \code{_}, space and \code{|} ignored).}
\item{...}{ignored.}
}
\value{
\code{plot_study}: the file, invisibly. \code{plot}: the study, invisibly; without \pkg{rsvg}
it cannot draw on a device, so it writes the SVG picture to a temporary file, says where in a
message, and returns that file invisibly.
}
\seealso{\code{\link{compare_partitions}}, whose adjusted Rand index stands under each column.}
\examples{
frogs <- read_study(system.file("extdata", "frogs.dovel", package = "dovel"))
plot(frogs)
svg <- plot_study(frogs, file.path(tempdir(), "frogs.svg"), order_by = "mtDNA COI")
readLines(svg, n = 1)
plot_study(frogs, file.path(tempdir(), "frogs-tree.svg"),
           tree = system.file("extdata", "frogs.nwk", package = "dovel"))
}
