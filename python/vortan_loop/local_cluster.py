"""A dask cluster of worker processes on this machine, as `vortan-loop
tolerance --workers N` starts one."""
import dask


def local_cluster(workers):
    """N worker processes on 127.0.0.1 of one thread each. Their statistical
    profiler is off: a task is one long call into the engine, whose stack it
    would sample every 10 ms to no use, at a few per cent of a core for each
    worker."""
    from distributed import LocalCluster

    # The nannies hand the workers the configuration of their making.
    with dask.config.set({"distributed.worker.profile.enabled": False}):
        return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                            host="127.0.0.1", dashboard_address=None)
