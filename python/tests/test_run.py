"""drevik.run against the console engine: the same numbers, the same files, whatever the threads."""
import numpy as np
import pandas
import pytest

import drevik
from conftest import run_console

# Two sets of conditions, neither the defaults: every code takes its other branch in one.
CONDITIONS = [
    drevik.Conditions(tube_voltage_kv=80, target_angle_deg=16, cu_filter_mm=0.1, field_diameter_cm=12,
                      photons_per_cm2=600, results_name="a.csv"),
    drevik.Conditions(tube_voltage_kv=120.5, inherent_filtration_mm=1.5, al_filter_mm=3, cu_filter_mm=0,
                      field_diameter_cm=8, photons_per_cm2=500, formula_code=1, rectification_code=3,
                      phantom_code=2, results_name="b.csv"),
]
# The console's options and the run's keywords for the same random numbers and estimator.
RUNS = [
    ([], {}),
    (["--seed", "5", "--threads", "1"], {"seed": 5}),
    (["--seed", "5", "--threads", "2"], {"seed": 5, "threads": 2}),
    (["--seed", "9", "--threads", "1", "--estimator", "expected"], {"seed": 9, "estimator": "expected"}),
    (["--seed", "9", "--threads", "2", "--estimator", "expected"], {"seed": 9, "threads": "auto",
                                                                    "estimator": "expected"}),
]


def file_rows(path):
    """The rows of a results or uncertainty file by an independent reader: 20 numbers each."""
    return np.loadtxt(path, delimiter=",", skiprows=11, ndmin=2)


def largest_difference(result, results_file):
    rows = file_rows(results_file)
    sigma = file_rows(str(results_file).replace(".csv", "_sigma.csv"))
    summary = pandas.read_csv(str(results_file).replace(".csv", "_summary.csv"), comment="#")
    beam = pandas.read_csv(str(results_file).replace(".csv", "_beam.csv"))
    counters = rows[:, 2:].reshape(len(rows), 6, 3).transpose(1, 2, 0)
    counters_sd = sigma[:, 2:].reshape(len(rows), 6, 3).transpose(1, 2, 0)
    assert result.counts.shape == counters.shape
    assert list(result.summary.columns) == list(summary.columns)
    assert list(result.beam.quantity) == list(beam.quantity) and list(result.beam.unit) == list(beam.unit)
    differences = [result.energies_kev - rows[:, 0], result.incident - rows[:, 1], result.counts - counters,
                   result.incident_sd - sigma[:, 1], result.counts_sd - counters_sd,
                   (result.summary - summary).fillna(0).to_numpy(),
                   (result.beam[["value", "sd"]] - beam[["value", "sd"]]).fillna(0).to_numpy()]
    return max(np.abs(d).max() for d in differences)


@pytest.mark.parametrize("conditions", CONDITIONS, ids=["80kV", "120.5kV"])
def test_arrays_equal_the_console_files(tmp_path, conditions):
    for arguments, keywords in RUNS:
        folder = tmp_path / "_".join(arguments or ["fixed"])
        folder.mkdir()
        results_file = run_console(folder, conditions, *arguments)
        result = drevik.run(conditions, **keywords)
        assert largest_difference(result, results_file) == 0, arguments
        assert result.counts[:, 2].sum() > 0
        # The files written from Python are the console's, byte for byte, but for the CPU time.
        written = result.write(tmp_path / "python.csv")
        assert written == str(tmp_path / "python.csv")
        for suffix in ("", "_sigma", "_beam"):
            assert (tmp_path / f"python{suffix}.csv").read_bytes() == \
                results_file.with_name(results_file.stem + suffix + ".csv").read_bytes()
        ours = (tmp_path / "python_summary.csv").read_text().splitlines()
        console = results_file.with_name(results_file.stem + "_summary.csv").read_text().splitlines()
        differing = [i for i, (a, b) in enumerate(zip(ours, console)) if a != b]
        assert len(ours) == len(console) and all(ours[i].startswith(("# Per-depth summary of", "# cpu_seconds:"))
                                                 for i in differing), differing


def test_read_gives_back_the_run(tmp_path):
    result = drevik.run(CONDITIONS[0], seed=3, estimator="expected")
    read = drevik.read(result.write(tmp_path / "a.csv"))
    assert read.path == str(tmp_path / "a.csv")
    for name in ("energies_kev", "incident", "incident_sd", "counts", "counts_sd"):
        assert np.array_equal(getattr(read, name), getattr(result, name)), name
    assert read.summary.equals(result.summary)
    assert read.conditions == CONDITIONS[0]
    assert read.condition_lines == result.condition_lines and len(read.condition_lines) == 10
    assert read.histories == result.histories > 0
    assert "estimator: expected" in " ".join(read.notes)
    counts, sd = read.spectrum(10, "scatter")
    assert np.array_equal(counts, read.counts[3, 1]) and np.array_equal(sd, read.counts_sd[3, 1])
    with pytest.raises(ValueError, match="only the result of drevik.run"):
        read.write(tmp_path / "again.csv")


def test_a_spectrum_file_or_its_points_run_as_the_consoles_spectrum_file(tmp_path):
    energies = np.arange(15.25, 90, 0.5)
    fluence = np.exp(-((energies - 45) / 12) ** 2) + 0.2 * (energies < 60)
    spectrum_file = tmp_path / "measured.txt"
    spectrum_file.write_text("# energy keV, fluence per keV\n" +
                             "".join(f"{e!r} {f!r}\n" for e, f in zip(energies, fluence)))
    conditions = CONDITIONS[0].replace(photons_per_cm2=800)
    results_file = run_console(tmp_path, conditions, "--seed", "2", "--spectrum", str(spectrum_file))
    from_file = drevik.run(conditions, seed=2, spectrum=spectrum_file)
    assert largest_difference(from_file, results_file) == 0
    assert from_file.spectrum_file == str(spectrum_file) and from_file.energies_kev[-1] == 90
    from_points = drevik.run(conditions, seed=2, spectrum=np.c_[energies, fluence])
    assert np.array_equal(from_points.counts, from_file.counts)
    assert from_points.condition_lines[8] == " by spectrum file spectrum points"
    read = drevik.read(from_file.write(tmp_path / "again.csv"))
    assert read.conditions is None and read.spectrum_file == "measured.txt"
    for bad, message in [([[10, 1], [5, 1]], "spectrum row 1: expected energies that rise"),
                         ([[10, 1], [20, -1]], "spectrum row 1: expected an energy and a fluence that are not "
                                               "negative, found (20, -1)"),
                         ([[10, 0], [20, 0]], "spectrum: expected a fluence above 0 somewhere"),
                         ([1, 2, 3], "spectrum: expected a path, or pairs"),
                         ([["a", "b"]], "spectrum: expected a path, or pairs")]:
        with pytest.raises(ValueError) as raised:
            drevik.run(conditions, spectrum=bad)
        assert str(raised.value).startswith(message)


def test_incident_spectrum_is_the_runs_source(tmp_path):
    conditions = CONDITIONS[1]
    spectrum = drevik.incident_spectrum(conditions)
    assert list(spectrum.columns) == ["energy_kev", "photon_share", "photons_per_cm2_per_kev", "histories"]
    assert len(spectrum) == 241  # bins up to 120.5 kV
    assert spectrum.photon_share.sum() == pytest.approx(1, abs=1e-6)
    assert (spectrum.photons_per_cm2_per_kev * 0.5).sum() == pytest.approx(500, rel=1e-6)
    # A run starts these histories, and the incident column counts the photons of each bin
    # that enter within 0.5 cm of the axis: never more than the bin started.
    result = drevik.run(conditions, seed=1)
    assert spectrum.histories.sum() == result.histories
    assert (result.incident <= spectrum.histories.to_numpy()).all()
    # The beam's quality before the run is the run's, but for the backscatter factor.
    quality = drevik.beam_quality(conditions)
    assert list(quality.quantity) == list(result.beam.quantity[:7])
    assert np.allclose(quality.value, result.beam.value[:7], rtol=1e-5, atol=0)


def test_counters_equal_the_console_files(tmp_path):
    # Counters as tuples and as a DataFrame give the console's counter files; the one at the
    # 10 cm counter's place counts what that counter counts.
    counters = [("axis10", 0, 0, 10), ("off", 3, 0, 10, 1.0), ("edge", 0, 29.5, 0)]
    (tmp_path / "counters.csv").write_text("name,x_cm,y_cm,depth_cm,radius_cm\n" +
                                           "".join(f"{n},{x},{y},{d},{r}\n" for n, x, y, d, *rest
                                                   in counters for r in [rest[0] if rest else 0.5]))
    conditions = CONDITIONS[0]
    results_file = run_console(tmp_path, conditions, "--seed", "4", "--counters", "counters.csv")
    table = pandas.DataFrame(counters, columns=["name", "x_cm", "y_cm", "depth_cm", "radius_cm"]).fillna(0.5)
    for given in (counters, table):
        result = drevik.run(conditions, seed=4, counters=given)
        summary = pandas.read_csv(results_file.with_name("a_counters_summary.csv"), comment="#")
        spectra = pandas.read_csv(results_file.with_name("a_counters.csv"))
        assert list(result.counters.counter) == ["axis10", "off", "edge"]
        assert list(result.counters.columns) == list(summary.columns)
        assert (result.counters.drop(columns="counter") - summary.drop(columns="counter")).abs().max().max() == 0
        assert list(result.counter_spectra.columns) == list(spectra.columns)
        assert (result.counter_spectra.drop(columns="counter") - spectra.drop(columns="counter")).abs().max().max() == 0
        axis = result.counters.set_index("counter").loc["axis10"]
        depth10 = result.summary.set_index("depth_cm").loc[10]
        for column in ("primary", "scatter", "total", "dose_total_ugy"):
            assert axis[column] == depth10[column], column
    written = result.write(tmp_path / "python.csv")
    assert (tmp_path / "python_counters.csv").read_bytes() == results_file.with_name("a_counters.csv").read_bytes()
    assert drevik.run(conditions, seed=4).counters is None and written
