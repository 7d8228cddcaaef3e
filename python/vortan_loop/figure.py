"""The histogram figure of a tolerance table: one panel per read-out, with
the limits drawn."""

UNITS = {"fc": "Hz", "phase_margin": "degrees", "lock_time_s": "s", "jitter_band_fs": "fs"}


def histograms(df, path):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np

    names = [c for c in UNITS if c in df.columns]
    limits = df.attrs.get("limits", {})
    fig, axes = plt.subplots(len(names), 1, figsize=(7, 2.6 * len(names)), squeeze=False)
    for ax, name in zip(axes[:, 0], names):
        values = df[name].to_numpy()
        values = values[np.isfinite(values)]
        ax.hist(values, bins=60, color="#4477aa")
        for bound in limits.get(name, ()):
            if bound is not None:
                ax.axvline(bound, color="#cc3311", linewidth=1.5)
        ax.set_xlabel(f"{name} ({UNITS[name]})")
        ax.set_ylabel("boards")
    if "yield" in df.attrs:
        fig.suptitle(f"yield {100 * df.attrs['yield']:.2f} % of {len(df)} boards")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)
