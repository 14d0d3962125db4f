"""Inputs are opened only when they are regular files: the cluster reads each file more than once
(to size it, then each task its slice), and opening a FIFO would wait for a writer forever."""
import errno
import os
import stat


class NotARegularFile(OSError):
    def __str__(self) -> str:
        return "not a regular file; the cluster reads a file more than once"


def file_mode(path: str) -> int:
    """The mode of a regular file or a directory; FileNotFoundError, or NotARegularFile for anything else."""
    mode = os.stat(path).st_mode
    if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
        raise NotARegularFile(errno.EINVAL, "not a regular file", path)
    return mode


def open_regular(path: str):
    """A regular file opened for binary reading. Checked before it is opened, and opened without
    blocking, so that a file swapped for a FIFO in between is refused too."""
    if stat.S_ISDIR(file_mode(path)):
        raise IsADirectoryError(errno.EISDIR, "is a directory", path)
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise NotARegularFile(errno.EINVAL, "not a regular file", path)
        os.set_blocking(descriptor, True)
        return os.fdopen(descriptor, "rb")
    except BaseException:
        os.close(descriptor)
        raise
