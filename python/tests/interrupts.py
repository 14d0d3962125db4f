"""Children that see Ctrl-C whatever the tests were started from."""
import contextlib
import signal


@contextlib.contextmanager
def sigint_reaches_children():
    """While open, programs started here handle SIGINT as Python does by default. A process started
    with SIGINT ignored (a background job of a script, say) passes the ignoring on to its children,
    and a Python child then never raises KeyboardInterrupt; a handled signal is reset at exec."""
    ignored = signal.getsignal(signal.SIGINT) == signal.SIG_IGN
    if ignored:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        yield
    finally:
        if ignored:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
