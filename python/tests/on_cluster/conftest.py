"""A real cluster of worker processes for the tests of scananalysis.distributed."""
import warnings

import pytest

WORKERS = 3


@pytest.fixture(scope="session")
def client():
    """A LocalCluster of worker processes, one thread each; the default client of the session."""
    distributed = pytest.importorskip("distributed")
    with warnings.catch_warnings():
        # Debian's tornado is newer than this distributed: its event loop set-up is deprecated there.
        warnings.filterwarnings("ignore", "make_current is deprecated", DeprecationWarning)
        cluster = distributed.LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                                           host="127.0.0.1", dashboard_address="127.0.0.1:0")
    with cluster, distributed.Client(cluster) as session_client:
        yield session_client
