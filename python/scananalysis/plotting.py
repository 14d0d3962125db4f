"""plot: the command-line tool's picture of one analysis, with matplotlib."""
import operator
import weakref
from typing import TYPE_CHECKING, Optional

import numpy as np

from . import _core
from .analysis import Analysis

if TYPE_CHECKING:
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure

# The library's geometry: display index k stands for scan positions
# SCAN_POSITIONS_PER_INDEX·k to SCAN_POSITIONS_PER_INDEX·k + LAST_POSITION_OF_INDEX;
# window w covers display indices [start, end) = PEAK_WINDOWS[w], and a peak counts
# within CENTRE_TOLERANCE of its centre.
SCAN_POSITIONS_PER_INDEX = _core.SCAN_POSITIONS_PER_INDEX
LAST_POSITION_OF_INDEX = _core.LAST_POSITION_OF_INDEX
PEAK_WINDOWS = _core.PEAK_WINDOWS
CENTRE_TOLERANCE = _core.CENTRE_TOLERANCE

CURVE = "#1f4e8c"
WINDOW_FILL = ("#eef3fa", "#f4f4f4")
ACCEPTED_FILL = ("#d9e5f4", "#e4e4e4")
MAXIMUM = "#c62828"
EDGE = "#2e7d32"
CHORD = "#e65100"
AREA = (1.0, 152 / 255, 0.0, 110 / 255)
LABEL = "#333333"


def _row(analysis: Analysis, index: int) -> Analysis:
    if not isinstance(analysis, Analysis):
        raise TypeError(f"plot takes an Analysis, not {type(analysis).__name__}")
    return analysis[operator.index(index)]


# The figure of the latest call without `ax`, closed by the next one: figures made for the caller
# stay open only until the next plot, never piling up in pyplot's list.
_last_figure: "Optional[weakref.ref[Figure]]" = None


def _new_axes() -> "Axes":
    global _last_figure
    import matplotlib.pyplot as plt

    previous = _last_figure() if _last_figure is not None else None
    if previous is not None:
        plt.close(previous)
    figure, ax = plt.subplots(figsize=(12, 6.4), layout="constrained")
    _last_figure = weakref.ref(figure)
    return ax


def plot(analysis: Analysis, index: int = 0, ax: "Optional[Axes]" = None) -> "Axes":
    """Draws scan `index` of `analysis` as the command-line tool does and returns the Axes.

    index: the scan's row in the analysis, from 0 (negative counts from the
    end), as analysis[index] takes it; not a display index or scan position.

    The display curve; the five windows shaded, the band within CENTRE_TOLERANCE
    of each centre (where a maximum is accepted) darker; for every found peak its
    maximum, its edges, the chord between them and the area between curve and
    chord, labelled. The x axis is in display indices (0..249), with scan
    positions (4.8 per display index) on a second axis at the top; the y axis
    in counts.

    Draws into `ax` when given. Otherwise into a new pyplot figure, and closes
    the figure of the previous call without `ax`: save or show each plot before
    the next, or pass axes of your own to keep several.
    """
    scan = _row(analysis, index)
    display, found, peak_pos, peak_start, peak_end, area = scan._scan_arrays()
    if ax is None:
        ax = _new_axes()
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch

    points = np.arange(len(display))
    curve = display.astype(np.float64)
    label_lift = 0.025 * max(0.0, float(curve.max(initial=0.0)))
    top_of_axes = ax.get_xaxis_transform()
    for w, ((first, end), centre) in enumerate(zip(PEAK_WINDOWS, analysis.centres.tolist())):
        shade = w % 2
        ax.axvspan(first - 0.5, end - 0.5, color=WINDOW_FILL[shade], zorder=0, lw=0)
        ax.axvspan(centre - CENTRE_TOLERANCE, centre + CENTRE_TOLERANCE, color=ACCEPTED_FILL[shade], zorder=0, lw=0)
        ax.text(centre, 0.985, f"window {centre}" + ("" if found[w] else ": no peak"), transform=top_of_axes,
                ha="center", va="top", fontweight="bold", color=LABEL, fontsize=10)
        if not found[w]:
            continue
        start, end, top = int(peak_start[w]), int(peak_end[w]), int(peak_pos[w])
        if end > start:  # the outline along the curve; closing it draws the chord
            ax.fill(points[start:end + 1], curve[start:end + 1], color=AREA, lw=0, zorder=1)
        ax.plot([start, end], [curve[start], curve[end]], color=CHORD, lw=1.8, ls=(0, (4, 2.3)), zorder=3)
        ax.plot([top], [curve[top]], marker="^", ms=9, color=MAXIMUM, ls="none", zorder=4)
        ax.plot([start, end], [curve[start], curve[end]], marker="o", ms=7, color=EDGE, ls="none", zorder=4)
        ax.annotate(f"area {float(area[w]):.1f}", (top, curve[top] + label_lift), ha="center", va="bottom",
                    color=LABEL, fontsize=10)
    ax.plot(points, curve, color=CURVE, lw=2, zorder=2)

    ax.set_xlim(-2, len(display) + 1)
    ax.set_xticks(np.arange(0, len(display), 20))
    low, high = ax.get_ylim()
    low = min(low, 0.0) if curve.min(initial=0.0) >= 0.0 else low
    ax.set_ylim(low, high + 0.18 * (high - low))
    ax.set_xlabel("display index")
    ax.set_ylabel("display curve value")
    ax.grid(axis="y", color="#cccccc", ls=(0, (2, 2)), lw=0.6)
    ax.set_axisbelow(True)
    scan_axis = ax.secondary_xaxis("top", functions=(lambda k: k * SCAN_POSITIONS_PER_INDEX,
                                                     lambda s: s / SCAN_POSITIONS_PER_INDEX))
    scan_axis.set_xlabel("scan position")
    scan_axis.set_xticks(np.arange(0, SCAN_POSITIONS_PER_INDEX * len(display) + 1, 100))
    scans = len(analysis)
    ax.set_title(f"Display curve of scan {index % scans}" if scans > 1 else "Display curve", fontweight="bold")
    ax.legend(handles=[
        Line2D([], [], color=CURVE, lw=2, label="display curve"),
        Patch(color=ACCEPTED_FILL[0], label=f"window (darker: within {CENTRE_TOLERANCE} of the centre)"),
        Line2D([], [], marker="^", color=MAXIMUM, ls="none", ms=9, label="peak maximum"),
        Line2D([], [], marker="o", color=EDGE, ls="none", ms=7, label="peak edges"),
        Line2D([], [], color=CHORD, lw=1.8, ls=(0, (4, 2.3)), label="chord between the edges"),
        Patch(color=AREA, label="area between curve and chord"),
    ], loc="upper center", bbox_to_anchor=(0.5, -0.09), ncols=3, frameon=False, fontsize=9)
    ax.text(0.5, -0.22, f"Display index k stands for scan positions {SCAN_POSITIONS_PER_INDEX}k to "
            f"{SCAN_POSITIONS_PER_INDEX}k + {LAST_POSITION_OF_INDEX} (top axis). A window's peak "
            f"counts only if its maximum lies within {CENTRE_TOLERANCE} of the centre (darker band).",
            transform=ax.transAxes, ha="center", va="top", fontsize=9, color=LABEL)
    return ax
