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


def test_a_sweep_of_a_model_text_on_a_local_cluster_equals_one_thread(zelvo):
    # The workers get the text, not a path: they build the model without the file.
    import pathlib
    example = pathlib.Path(__file__).resolve().parents[2] / "examples" / "models" / \
        "9-1-analog-filters.zvm"
    model = zelvo.Model.from_text(example.read_text(), name="cell")
    vary = {"Notch Freq": [30, 50], "Notch Zeta": [0.3, 0.6]}
    one = zelvo.sweep(model, vary=vary, until=0.02, jobs=1)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        far = zelvo.sweep(model, vary=vary, until=0.02, executor=client.get_executor())
        far_file = zelvo.sweep(example, vary=vary, until=0.02, executor=client.get_executor())
    assert [p.point for p in far] == [p.point for p in one]
    for a, b, c in zip(one, far, far_file):
        for name in a.names:
            assert same_bits(a[name], b[name]) and same_bits(a[name], c[name])
