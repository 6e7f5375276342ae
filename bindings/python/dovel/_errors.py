"""The errors that the dovel module raises.

Every failure of the library is one of these; each is also the built-in exception a Python caller
would expect for it, so ``except OSError`` catches a file that cannot be read and
``except ValueError`` a file that does not read as a study.
"""

import builtins


class Error(Exception):
    """The base of every error of the dovel module."""


class FileError(Error, OSError):
    """A file that cannot be opened, read or written."""


class FormatError(Error, builtins.ValueError):
    """A file whose content does not have the form its reader expects.

    ``file``, ``line`` and ``column`` tell where it went wrong (``None`` where not known; the
    column only for XML).
    """

    file = None
    line = None
    column = None


class ValueError(Error, builtins.ValueError):
    """A value that does not read as a number or a date, or that a form cannot carry."""


class LookupError(Error, builtins.LookupError):
    """A lookup of something the study does not hold, such as a dovelition label."""
