# A sweep on a Dask cluster of worker processes gives the arrays of one thread.
import os

import pytest

from conftest import same_bits

distributed = pytest.importorskip("distributed")


def test_a_sweep_on_a_local_cluster_of_processes_equals_one_thread(zelvo):
    vary = {"KVP": [0.5, 1, 2], "KVI": [50, 100]}
    title = "4-1 Digital PI Controller"
    one = zelvo.sweep(title, vary=vary, until=0.03, jobs=1)
    bodes = zelvo.sweep(title, vary={"KVP": [0.5, 2]}, bode=True, order=9, jobs=1)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        # The workers really are other processes.
        pids = set(client.run(os.getpid).values())
        assert len(pids) == 2 and os.getpid() not in pids
        executor = client.get_executor()
        far = zelvo.sweep(title, vary=vary, until=0.03, executor=executor)
        far_bodes = zelvo.sweep(title, vary={"KVP": [0.5, 2]}, bode=True, order=9,
                                executor=executor)
    assert [p.point for p in far] == [p.point for p in one]
    for a, b in zip(one, far):
        assert same_bits(a.time, b.time)
        for name in a.names:
            assert same_bits(a[name], b[name])
    for a, b in zip(bodes, far_bodes):
        assert same_bits(a.gain_db, b.gain_db) and same_bits(a.phase_deg, b.phase_deg)
