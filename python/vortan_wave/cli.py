"""vortan-wave (or python3 -m vortan_wave) info|csv|plot|summary: waveform
files from the shell.

  info FILE                          format, analysis, points, sweeps, signals
  csv FILE [SIGNAL...] [-o OUT]      the independent variable, then the signals
  plot FILE SIGNAL... -o OUT.png     a figure (.png, .svg or .pdf); an AC run as
        [--lin]                      magnitude (dB, or linear) over phase
  summary FILE... [--from LIST] [--scheduler ADDRESS | --workers N] [-o OUT]
                                     per file, signal and sweep: points, min,
                                     max, mean, rms, first, last, error
"""
import argparse
import importlib.util
import logging
import os
import sys

import numpy as np

from . import FormatError, load, thin


def info(w, out):
    print(f"file: {w.path}", file=out)
    print(f"format: {w.format}", file=out)
    print(f"analysis: {w.analysis or 'not stated'}", file=out)
    print(f"points: {w.points}", file=out)
    print(f"sweeps: {w.sweeps}", file=out)
    for name, values in w.sweep_values.items():
        print(f"sweep {name}: {' '.join(f'{v:.6g}' for v in values)}", file=out)
    print(f"signals ({len(w)}):", file=out)
    for name in w.names:
        kind = "complex" if np.iscomplexobj(w[name]) else "real"
        print(f"  {name} ({kind})", file=out)


def picked(w, signals):
    """The signals asked for, or every one but the independent variable."""
    missing = [s for s in signals if s not in w]
    if missing:
        raise SystemExit(f"vortan_wave: no signal {', '.join(missing)} in {w.path}; "
                         f"there are: {' '.join(w.names)}")
    return list(signals) if signals else w.names[1:]


def to_csv(w, signals, out):
    """One row per point (sweep after sweep); a complex signal is two columns,
    its real and its imaginary part; swept files end each row with its sweep."""
    names = [w.names[0]] + [s for s in picked(w, signals) if s != w.names[0]]
    header = []
    columns = []
    for name in names:
        values = w[name].reshape(-1, order="F")
        if np.iscomplexobj(values):
            header += [f"{name}.re", f"{name}.im"]
            columns += [values.real, values.imag]
        else:
            header.append(name)
            columns.append(values)
    if w.sweeps > 1:
        header.append("sweep")
        columns.append(np.repeat(np.arange(w.sweeps, dtype=np.float64), w.points))
    table = np.column_stack(columns) if columns else np.empty((0, 0))
    # 17 significant digits bring every double back exactly.
    np.savetxt(out, table, fmt="%.17g", delimiter=",", header=",".join(header), comments="")


# What an axis shows, by the kind the file gives its signals.
QUANTITIES = {"time": ("Time", "s"), "frequency": ("Frequency", "Hz"),
              "voltage": ("Voltage", "V"), "current": ("Current", "A")}


def one_kind(w, names):
    """The kind all of these signals share, where the file says; else None."""
    kinds = {w.kinds.get(name) for name in names}
    return kinds.pop() if len(kinds) == 1 else None


def axis_label(w, names, fallback=None):
    """"Time (s)" and the like where the file says what the signals are."""
    kind = one_kind(w, names)
    if kind is None:
        return fallback
    quantity, unit = QUANTITIES[kind]
    return f"{quantity} ({unit})"


def thinned_lines(ax, w, name, y_all, width, label):
    """One line a sweep, thinned to two points per pixel column (its lowest
    and highest value): all a figure can show, however long the trace."""
    xs = w[w.names[0]].reshape(w.points, -1, order="F")
    ys = y_all.reshape(w.points, -1, order="F")
    for s in range(ys.shape[1]):
        x, y = thin(np.ascontiguousarray(xs[:, min(s, xs.shape[1] - 1)]),
                    np.ascontiguousarray(ys[:, s]), 2 * width)
        ax.plot(x, y, label=label if s == 0 else None)


def figure(w, signals, lin=False):
    """The signals over the independent variable. An AC run is a Bode plot:
    magnitude (dB, or linear with lin) above phase (degrees, unwrapped along
    each sweep)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    signals = picked(w, signals)
    ac = w.analysis == "ac"
    if ac:
        fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(8, 6), dpi=100)
        axes = (top, bottom)
    else:
        fig, top = plt.subplots(figsize=(8, 4.5), dpi=100)
        axes = (top,)
    width = int(top.get_window_extent().width)
    for name in signals:
        y_all = w[name]
        if ac:
            magnitude = np.abs(y_all)
            thinned_lines(top, w, name, magnitude if lin else 20 * np.log10(magnitude), width,
                          name)
            phase = np.degrees(np.unwrap(np.angle(y_all.reshape(w.points, -1, order="F")),
                                         axis=0))
            thinned_lines(bottom, w, name, phase, width, name)
        else:
            thinned_lines(top, w, name, np.abs(y_all) if np.iscomplexobj(y_all) else y_all,
                          width, name)
    if ac:
        top.set_xscale("log")
        kind = one_kind(w, signals)
        unit = f" ({QUANTITIES[kind][1]})" if kind in ("voltage", "current") else ""
        top.set_ylabel(f"Magnitude{unit}" if lin else "Magnitude (dB)")
        bottom.set_ylabel("Phase (degrees)")
    else:
        top.set_ylabel(axis_label(w, signals, signals[0] if len(signals) == 1 else None))
    axes[-1].set_xlabel(axis_label(w, w.names[:1], w.names[0]))
    top.set_title(w.path.rsplit("/", 1)[-1])
    for ax in axes:
        ax.grid(True, which="both", alpha=0.3)
    top.legend()
    fig.tight_layout()
    return fig


def plot(w, signals, path, lin=False):
    import matplotlib.pyplot as plt

    fig = figure(w, signals, lin)
    fig.savefig(path)
    plt.close(fig)


def paths_of(args):
    """The files named on the command line, then those of each --from list
    (one a line; "-" is standard input)."""
    paths = list(args.files)
    for listing in args.from_lists or []:
        with (sys.stdin if listing == "-" else open(listing)) as f:
            paths += [line.rstrip("\r\n") for line in f if line.strip()]
    return paths


def table_writer(parser, output):
    """A function that writes the table where -o says, checked before the run."""
    if output is None:
        return lambda table: table.to_csv(sys.stdout, index=False)
    if output.lower().endswith(".csv"):
        return lambda table: table.to_csv(output, index=False)
    if output.lower().endswith(".parquet"):
        if importlib.util.find_spec("pyarrow") is None:
            parser.error("writing .parquet needs pyarrow, which is not installed; use .csv")
        return lambda table: table.to_parquet(output, index=False)
    parser.error("the table's file must end in .csv or .parquet")


def summary(parser, args):
    from .summary import summarize

    write = table_writer(parser, args.output)
    try:
        paths = paths_of(args)
    except OSError as e:
        parser.error(f"cannot read the list: {e}")
    if not paths:
        parser.error("no files to summarise")
    cluster = client = None
    try:
        if args.scheduler or args.workers:
            import distributed

            if args.workers:
                # Worker processes of our own, for this run only, on this
                # machine's loopback; no dashboard (it would want bokeh).
                threads = max(1, (os.cpu_count() or 1) // args.workers)
                cluster = distributed.LocalCluster(
                    n_workers=args.workers, threads_per_worker=threads, processes=True,
                    host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR)
                client = distributed.Client(cluster)
            else:
                client = distributed.Client(args.scheduler, timeout=30)
        table = summarize(paths, client=client, signals=args.signals, progress=True)
    except KeyboardInterrupt:
        print("vortan-wave: interrupted; the run is stopped", file=sys.stderr)
        return 130
    except OSError as e:
        print(f"vortan-wave: {e}", file=sys.stderr)
        return 2
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    write(table)
    return 1 if (table["error"] != "").any() else 0


def main(argv=None, prog="python3 -m vortan_wave"):
    parser = argparse.ArgumentParser(prog=prog,
                                     description="Waveform files as tables and figures.")
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("info", help="what the file holds")
    p.add_argument("file")
    p = commands.add_parser("csv", help="signals as comma-separated values")
    p.add_argument("file")
    p.add_argument("signals", nargs="*")
    p.add_argument("-o", "--output", help="file to write (default: standard output)")
    p = commands.add_parser("plot", help="signals as a figure")
    p.add_argument("file")
    p.add_argument("signals", nargs="+")
    p.add_argument("-o", "--output", required=True, help="OUT.png, OUT.svg or OUT.pdf")
    p.add_argument("--lin", action="store_true",
                   help="an AC run's magnitude on a linear scale (default: dB)")
    p = commands.add_parser(
        "summary", help="statistics of every signal of many files",
        description="One row per file, signal and sweep. Exit status 1 when a file could "
                    "not be read (its row says why), 2 when the run could not start.")
    p.add_argument("files", nargs="*", metavar="FILE")
    p.add_argument("--from", dest="from_lists", action="append", metavar="LIST",
                   help="a file of paths, one a line (- for standard input)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on a running dask cluster (tcp://host:8786)")
    where.add_argument("--workers", type=int, metavar="N",
                       help="run on a cluster of N worker processes started for the run")
    p.add_argument("--signal", dest="signals", action="append", metavar="NAME",
                   help="only this signal (repeatable)")
    p.add_argument("-o", "--output", help="OUT.csv, or OUT.parquet where pyarrow is installed "
                                          "(default: CSV on standard output)")
    args = parser.parse_args(argv)
    if args.command == "summary":
        if args.workers is not None and args.workers < 1:
            parser.error("--workers needs 1 or more")
        return summary(parser, args)

    try:
        w = load(args.file)
    except FormatError as e:
        print(f"vortan_wave: {e}", file=sys.stderr)
        return 1
    if args.command == "info":
        info(w, sys.stdout)
    elif args.command == "csv":
        if args.output:
            with open(args.output, "w") as out:
                to_csv(w, args.signals, out)
        else:
            to_csv(w, args.signals, sys.stdout)
    else:
        if not args.output.lower().endswith((".png", ".svg", ".pdf")):
            parser.error("the figure's file must end in .png, .svg or .pdf")
        plot(w, args.signals, args.output, args.lin)
    return 0
