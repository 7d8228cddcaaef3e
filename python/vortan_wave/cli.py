"""python3 -m vortan_wave info|csv|plot: a look at a waveform file from the shell.

  info FILE                          format, analysis, points, sweeps, signals
  csv FILE [SIGNAL...] [-o OUT]      the independent variable, then the signals
  plot FILE SIGNAL... -o OUT.png     a figure (.png, .svg or .pdf)
"""
import argparse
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


def plot(w, signals, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    signals = picked(w, signals)
    ac = w.analysis == "ac"
    fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
    # Two points per pixel column (its lowest and highest value) is all a
    # figure can show, however long the trace.
    width = int(ax.get_window_extent().width)
    x_all = w[w.names[0]]
    for name in signals:
        y_all = w[name]
        if ac:
            y_all = 20 * np.log10(np.abs(y_all))
        elif np.iscomplexobj(y_all):
            y_all = np.abs(y_all)
        xs = x_all.reshape(w.points, -1, order="F")
        ys = y_all.reshape(w.points, -1, order="F")
        for s in range(ys.shape[1]):
            x, y = thin(np.ascontiguousarray(xs[:, min(s, xs.shape[1] - 1)]),
                        np.ascontiguousarray(ys[:, s]), 2 * width)
            ax.plot(x, y, label=name if s == 0 else None)
    if ac:
        ax.set_xscale("log")
        ax.set_ylabel("magnitude (dB)")
    ax.set_xlabel(w.names[0])
    ax.set_title(w.path.rsplit("/", 1)[-1])
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m vortan_wave",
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
    args = parser.parse_args(argv)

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
        plot(w, args.signals, args.output)
    return 0
