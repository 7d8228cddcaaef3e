"""vortan-loop tolerance: a design file's part tolerances by Monte Carlo,
written as CSV (numbers read back to the same double) with a histogram of
each quantity."""
import argparse
import sys


def _setting(word):
    name, eq, text = word.partition("=")
    if not eq or not name:
        raise argparse.ArgumentTypeError(f"{word!r}: give NAME=TEXT")
    return name, text


def _limit(word):
    """NAME=LOW:HIGH with either side empty for no bound."""
    name, eq, span = word.partition("=")
    low, colon, high = span.partition(":")
    try:
        if not eq or not name or not colon:
            raise ValueError
        bounds = (float(low) if low else None, float(high) if high else None)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{word!r}: give NAME=LOW:HIGH, such as "
                                         f"phase_margin=45: or lock_time_s=:2e-4") from None
    return name, bounds


def _parser(prog):
    p = argparse.ArgumentParser(prog=prog, description=__doc__)
    commands = p.add_subparsers(dest="command", required=True)
    t = commands.add_parser("tolerance", help="part tolerances of a design by Monte Carlo")
    t.add_argument("design", help="the design file (.mat)")
    t.add_argument("--set", dest="sets", type=_setting, action="append", default=[],
                   metavar="NAME=TEXT", help="a parts input (icp, kv, kd, topology, ...)")
    t.add_argument("--r-tol", type=float, default=0.01, help="resistor tolerance (0.01: 1 %%)")
    t.add_argument("--c-tol", type=float, default=0.05, help="capacitor tolerance")
    t.add_argument("--dist", choices=("uniform", "normal"), default="uniform")
    t.add_argument("-n", type=int, default=10000, help="the number of samples")
    t.add_argument("--seed", type=int, default=0)
    where = t.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDR", help="a dask scheduler to run on")
    where.add_argument("--workers", type=int, metavar="N",
                       help="a local dask cluster of N worker processes")
    t.add_argument("--limit", dest="limits", type=_limit, action="append", default=[],
                   metavar="NAME=LOW:HIGH")
    t.add_argument("-o", "--output", required=True, help="the CSV file to write")
    t.add_argument("--plot", metavar="OUT.png", help="a histogram figure of each quantity")
    t.add_argument("--quiet", action="store_true", help="no progress bar")
    return p


def _client(args):
    if args.scheduler:
        from distributed import Client

        return Client(args.scheduler, timeout="30s"), None
    if args.workers:
        from distributed import Client

        from .local_cluster import local_cluster

        cluster = local_cluster(args.workers)
        return Client(cluster), cluster
    return None, None


def main(argv=None, prog="vortan-loop"):
    args = _parser(prog).parse_args(argv)
    import vortan_loop

    from .figure import histograms

    try:
        design = vortan_loop.open(args.design)
    except (ValueError, vortan_loop.DesignError) as e:
        print(f"{prog}: {args.design}: {e}", file=sys.stderr)
        return 1
    bar = None
    if not args.quiet:
        from tqdm import tqdm

        bar = tqdm(total=args.n, unit="sample", file=sys.stderr)

    def progress(done, total):
        bar.update(done - bar.n)

    client, cluster = _client(args)
    try:
        df = vortan_loop.tolerance(design, dict(args.sets), r_tol=args.r_tol, c_tol=args.c_tol,
                                   dist=args.dist, n=args.n, seed=args.seed,
                                   limits=dict(args.limits) or None, client=client,
                                   progress=progress if bar else None)
    except (ValueError, TypeError, vortan_loop.DesignError) as e:
        print(f"{prog}: {e}", file=sys.stderr)
        return 1
    finally:
        if bar:
            bar.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    # 17 significant digits read back to the same double.
    df.to_csv(args.output, index_label="sample", float_format="%.17g")
    if args.plot:
        histograms(df, args.plot)
    if "yield" in df.attrs:
        print(f"yield {df.attrs['yield']:.6g} ({int(df['pass'].sum())} of {len(df)})")
    return 0
