"""plot: the picture of one analysis, written to PNG."""
import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402
from conftest import example_scan  # noqa: E402
from scan_cases import assay_scans  # noqa: E402

import scananalysis  # noqa: E402


def test_a_plot_of_every_kind_of_window_is_written_to_png(tmp_path):
    scans = np.stack([example_scan("off-centre-peaks.txt"), example_scan("clear-peaks.txt")])
    analysis = scananalysis.analyze(scans)
    ax = scananalysis.plot(analysis, index=1)
    out = tmp_path / "plot.png"
    ax.figure.savefig(out, dpi=80)
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    # The curve, and per found peak its chord, maximum and edges.
    assert len(ax.lines) == 1 + 3 * int(analysis.found[1].sum())
    assert [text.get_text() for text in ax.texts if text.get_text().startswith("window")] == [
        f"window {c}" for c in (40, 80, 120, 160, 200)]
    assert sorted(t.get_text() for t in ax.texts if t.get_text().startswith("area")) == sorted(
        f"area {a:.1f}" for a in analysis.area[1])
    assert ax.get_xlabel() == "display index"
    assert any(child.get_xlabel() == "scan position" for child in ax.child_axes)
    plt.close(ax.figure)

    nothing = scananalysis.plot(analysis, index=0)
    assert "window 40: no peak" in [text.get_text() for text in nothing.texts]
    plt.close(nothing.figure)


def test_it_draws_into_a_given_axes_and_takes_a_single_scan():
    figure, axes = plt.subplots(1, 2)
    assert scananalysis.plot(scananalysis.analyze(assay_scans(1)[0]), ax=axes[1]) is axes[1]
    assert len(axes[0].lines) == 0 and len(axes[1].lines) > 0
    plt.close(figure)


@pytest.mark.parametrize("index, error", [(2, IndexError), (-3, IndexError), (1.0, TypeError)])
def test_an_index_outside_the_analysis_is_refused(index, error):
    with pytest.raises(error):
        scananalysis.plot(scananalysis.analyze(assay_scans(2)), index=index)


def test_plots_without_axes_leave_no_figures_open_across_calls(recwarn):
    analysis = scananalysis.analyze(assay_scans(3))
    open_before = set(plt.get_fignums())
    for call in range(25):
        ax = scananalysis.plot(analysis, index=call % 3)
        assert set(plt.get_fignums()) - open_before == {ax.figure.number}
    assert not [w for w in recwarn if "figures" in str(w.message)]
    # Axes of the caller's own are drawn into, and never closed.
    _, own = plt.subplots()
    scananalysis.plot(analysis, ax=own)
    scananalysis.plot(analysis)
    assert own.figure.number in plt.get_fignums()
    plt.close("all")
