"""The errors that the dovel module raises.

Every failure of the library is one of these; each is also the built-in exception a Python caller
would expect for it, so ``except FileNotFoundError`` (or ``OSError``) catches a file that cannot
be read and ``except ValueError`` a file that does not read as a study.
"""

import errno as _errno


class Error(Exception):
    """The base of every error of the dovel module."""


class FileError(Error, OSError):
    """A file that cannot be opened, read or written.

    ``filename`` names the file and ``errno`` and ``strerror`` give the system's error (``None``
    where no call of the system failed, as for a device given as a study). A missing file raises
    the subclass that is also a :class:`FileNotFoundError`, a refused one a
    :class:`PermissionError`, a folder an :class:`IsADirectoryError`.
    """

    def __str__(self):
        # The library's message, which names the file once, rather than OSError's own text made
        # from errno, strerror and filename.
        return str(self.args[0]) if self.args else super().__str__()


class FileNotFound(FileError, FileNotFoundError):
    """A file or folder that does not exist."""


class FilePermissionDenied(FileError, PermissionError):
    """A file that the system does not let the process read or write."""


class FileIsAFolder(FileError, IsADirectoryError):
    """A folder where a file was expected."""


class FileNotAFolder(FileError, NotADirectoryError):
    """A path that goes through a file as if it were a folder."""


_FILE_ERRORS = {
    _errno.ENOENT: FileNotFound,
    _errno.EACCES: FilePermissionDenied,
    _errno.EPERM: FilePermissionDenied,
    _errno.EISDIR: FileIsAFolder,
    _errno.ENOTDIR: FileNotAFolder,
}


def file_error_class(number):
    """The class of FileError that the system's error number stands for."""
    return _FILE_ERRORS.get(number, FileError)


class FormatError(Error, ValueError):
    """A file whose content does not have the form its reader expects.

    ``file``, ``line`` and ``column`` tell where it went wrong (``None`` where not known; the
    column only for XML). For a damaged XML file the message gives the XML parser's reason first.
    """

    file = None
    line = None
    column = None


class InvalidValueError(Error, ValueError):
    """A value that does not read as a number or a date, or that a form cannot carry."""


class NotFoundError(Error, LookupError):
    """A lookup of something the study does not hold, such as a dovelition label."""
