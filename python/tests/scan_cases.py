"""Scans for the tests: assay-like scans (a baseline, a Gaussian bump near each
window centre, noise), and scans full of special values."""
import numpy as np

SAMPLES = 1200
CENTRES = (40, 80, 120, 160, 200)
POSITIONS = np.arange(SAMPLES, dtype=np.float64)
BIG = np.float32(3.4e38)


def scan_position(display_index):
    """Display index k averages scan positions 4.8k … 4.8k + 4.8."""
    return 4.8 * np.asarray(display_index, dtype=np.float64) + 2.3


def assay_scans(count, seed=1, baseline=1000.0, offset_spread=6.0):
    """`count` scans at `baseline` counts with a bump near each centre (moved by
    up to ±offset_spread display points, so some fall outside the accepted
    range) and 2 % noise."""
    random = np.random.default_rng(seed)
    offsets = random.uniform(-offset_spread, offset_spread, (count, len(CENTRES)))
    heights = random.uniform(0.2, 12.0, (count, len(CENTRES))) * max(baseline, 200.0)
    sigmas = random.uniform(5.0, 25.0, (count, len(CENTRES)))
    centres = scan_position(np.asarray(CENTRES) + offsets)
    scans = baseline + random.normal(0.0, 0.02 * max(baseline, 50.0), (count, SAMPLES))
    for w in range(len(CENTRES)):
        distance = POSITIONS[None, :] - centres[:, w, None]
        scans += heights[:, w, None] * np.exp(-distance**2 / (2.0 * sigmas[:, w, None] ** 2))
    return scans.astype(np.float32)


SPECIALS = np.array([np.nan, np.inf, -np.inf, BIG, -BIG, 1e20, -3e9, 2147483520.0, 2**24 + 2, -(2**24) - 2,
                     2**31, 1e-45, -0.0], dtype=np.float32)


def special_scans(seed=2):
    """Scans with special values: a few spikes of NaN, ±∞, huge values and
    integers beyond 2^24 on assay scans, NaNs of other payloads, whole scans of
    one special value, and whole numbers beyond 2^24 and beyond the int range.
    Returns (scans, reference_can_run): the plain transcription's baseline
    takes a pass per 50 counts, so it is run only where the curve stays low."""
    random = np.random.default_rng(seed)
    cases = []  # (scan, reference_can_run)
    spiked = assay_scans(40, seed=seed)
    for scan in spiked:
        places = random.choice(SAMPLES, size=random.integers(1, 6), replace=False)
        scan[places] = random.choice(SPECIALS, size=len(places))
        cases.append((scan, True))
    payloads = np.array([0x7FC00001, 0xFFC00000, 0x7F800001, 0x7FA00000], dtype=np.uint32).view(np.float32)
    for scan in assay_scans(4, seed=seed + 1):
        scan[random.choice(SAMPLES, size=8, replace=False)] = random.choice(payloads, size=8)
        cases.append((scan, True))
    for value, runs in ((np.nan, True), (np.inf, False), (-np.inf, True), (BIG, False), (-BIG, True), (0.0, True),
                        (-0.0, True), (2.0**31, False)):
        cases.append((np.full(SAMPLES, value, dtype=np.float32), runs))
    alternating = np.resize(np.array([np.inf, -np.inf, np.nan, 5.0], dtype=np.float32), SAMPLES)
    cases.append((alternating, True))
    # Whole numbers beyond 2^24, where not every integer is a float, and
    # beyond the int range, where sums saturate.
    for baseline, runs in ((2.0**24 + 6, True), (3e8, False), (5e9, False)):
        for scan in assay_scans(2, seed=seed + 2, baseline=baseline):
            cases.append((np.round(scan), runs))
    scans = np.stack([scan for scan, _ in cases])
    return scans, np.array([runs for _, runs in cases])


def random_bit_scans(count, seed=3):
    """Scans of random bit patterns: subnormals, NaNs and huge values everywhere."""
    random = np.random.default_rng(seed)
    return random.integers(0, 2**32, (count, SAMPLES), dtype=np.uint32).view(np.float32)
