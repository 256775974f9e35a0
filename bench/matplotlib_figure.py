"""Writes a matplotlib figure with the PostScript backend, for the
benchmark's generator table and bench/compare.sh: four panels of curves,
points, bars, a histogram, a legend and text with parentheses, backslashes
and per cent signs; no image.

  matplotlib_figure.py OUT.ps

The same matplotlib gives the same bytes (the date comes from
SOURCE_DATE_EPOCH). Needs Debian's python3-matplotlib.
"""

import math
import random
import sys

import matplotlib

matplotlib.use("ps")
import matplotlib.pyplot as plt  # noqa: E402  (the backend comes first)


def curves(ax):
    xs = [i / 100 for i in range(2000)]
    ax.plot(xs, [math.sin(x) for x in xs], label="sin(x)")
    ax.plot(xs, [math.cos(x) * math.exp(-x / 10) for x in xs], "--", label="damped (cos)")
    ax.set_title(r"Curves: 50% \ (both)")
    ax.legend()


def points(ax, rng):
    xs = [rng.gauss(0, 1) for _ in range(800)]
    ys = [x * 0.5 + rng.gauss(0, 0.4) for x in xs]
    ax.scatter(xs, ys, s=6, c=ys, cmap="viridis")
    ax.set_xlabel("x (standard)")


def bars(ax, rng):
    labels = [f"q{i}" for i in range(24)]
    ax.bar(labels, [rng.uniform(1, 9) for _ in labels], color="tab:orange")
    ax.tick_params(axis="x", labelrotation=90)


def histogram(ax, rng):
    ax.hist([rng.gauss(5, 2) for _ in range(5000)], bins=60, histtype="step")
    ax.grid(True)


def main():
    rng = random.Random(33)
    fig, axes = plt.subplots(2, 2, figsize=(10, 8))
    curves(axes[0][0])
    points(axes[0][1], rng)
    bars(axes[1][0], rng)
    histogram(axes[1][1], rng)
    fig.suptitle("A figure (ps backend)")
    fig.savefig(sys.argv[1], format="ps")


if __name__ == "__main__":
    main()
