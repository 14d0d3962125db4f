"""The module against the JNI library in a real JVM and against the plain
reference transcription: the same scans, every field compared by its bits."""
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
from conftest import built_file
from results_file import ADVICE_FIELDS, FIELDS, assert_same_bits, read_results, write_scans
from scan_cases import assay_scans, random_bit_scans, special_scans

import scananalysis
from scananalysis import _core
from scananalysis._scans import as_rows, as_scans

JNI_RESULTS = Path(__file__).parent / "cross_check" / "JniResults.java"
JVM_WARNINGS = ("WARNING in native method", "WARNING: JNI", "FATAL ERROR in native method")


def gain_arguments(count, seed):
    """Gains, thresholds and targets over their whole range, the int limits included."""
    random = np.random.default_rng(seed)
    extremes = np.array([np.iinfo(np.int32).min, -1, 0, 1, 255, 256, np.iinfo(np.int32).max], dtype=np.int32)

    def one():
        values = random.integers(-50, 70000, count).astype(np.int32)
        places = random.random(count) < 0.15
        values[places] = random.choice(extremes, places.sum())
        return values

    return one(), one(), one()


def module_results(scans, gain, threshold, target):
    analysis = scananalysis.analyze(scans, threads=3)
    results = {name: getattr(analysis, name) for name in FIELDS}
    rows = as_rows(as_scans(scans))
    lawful = (gain >= 1) & (gain <= 255) & (threshold > 0) & (target > 0)
    for variant in "ft":
        # The library's advice over the arguments' whole range, as the JNI library gives it; advise
        # itself refuses what the tool refuses, and gives the same where the arguments are lawful.
        advice = dict(zip(("code", "scan_again", "suggest_gain"),
                          _core.advise_scans(rows, variant, gain, threshold, target)))
        results.update({f"{variant}.{name}": advice[name] for name in ADVICE_FIELDS})
        checked = scananalysis.advise(scans[lawful], variant=variant, gain=gain[lawful], threshold=threshold[lawful],
                                      target=target[lawful])
        for name in ADVICE_FIELDS:
            np.testing.assert_array_equal(getattr(checked, name), advice[name][lawful])
    return results


def check_against(tool_command, scans, tmp_path, what):
    gain, threshold, target = gain_arguments(len(scans), seed=len(scans))
    scans_file, results_file = tmp_path / "scans.bin", tmp_path / "results.bin"
    write_scans(scans_file, scans, gain, threshold, target)
    run = subprocess.run([*tool_command, str(scans_file), str(results_file)], capture_output=True, text=True,
                         timeout=600)
    assert run.returncode == 0, f"{what} failed:\n{run.stdout}\n{run.stderr}"
    return run, read_results(results_file, len(scans)), module_results(scans, gain, threshold, target)


def test_every_field_equals_the_jni_librarys_in_a_jvm(tmp_path):
    jar = built_file("SCAN_ANALYSIS_JAR")
    library = built_file("SCAN_ANALYSIS_JNI_LIBRARY")
    java = os.environ.get("SCAN_ANALYSIS_JAVA", "java")
    special, _ = special_scans()
    scans = np.concatenate([assay_scans(150, seed=31), assay_scans(30, seed=32, baseline=60000.0), special,
                            random_bit_scans(30)])
    command = [java, "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED", f"-Dcom.velmora.olvo.nativeLibrary={library}",
               "-cp", jar, str(JNI_RESULTS)]
    run, expected, actual = check_against(command, scans, tmp_path, "the JVM")
    for warning in JVM_WARNINGS:
        assert warning not in run.stdout + run.stderr
    assert_same_bits(actual, expected, "module against the JNI library")
    # The scans reach both outcomes in every window.
    assert expected["found"].any(axis=0).all() and (~expected["found"]).any(axis=0).all()


def test_every_field_equals_the_plain_transcriptions(tmp_path):
    reference = built_file("SCAN_REFERENCE_RESULTS")
    special, reference_can_run = special_scans()
    scans = np.concatenate([assay_scans(150, seed=41), assay_scans(20, seed=42, baseline=0.0), special[reference_can_run]])
    _, expected, actual = check_against([reference], scans, tmp_path, "the reference transcription")
    assert_same_bits(actual, expected, "module against the reference transcription")
