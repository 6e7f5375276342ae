// Every subcommand of `dovel`, in the order that `dovel --help` lists them: one line each, naming
// the `Command` that its unit defines (`const dovel::cli::Command NAMECommand` in NAME.cpp).
// Included where the list is needed with DOVEL_COMMAND defined.
DOVEL_COMMAND(json)
DOVEL_COMMAND(convert)
DOVEL_COMMAND(demo)
DOVEL_COMMAND(info)
DOVEL_COMMAND(check)
DOVEL_COMMAND(table)
DOVEL_COMMAND(compare)
DOVEL_COMMAND(plot)
DOVEL_COMMAND(consensus)
DOVEL_COMMAND(report)
DOVEL_COMMAND(import)
DOVEL_COMMAND(merge)
DOVEL_COMMAND(delimit)
DOVEL_COMMAND(distance)
DOVEL_COMMAND(gap)
