"""Bad conditions, options and files: a clear Python exception with the engine's message."""
import os
import subprocess
import sys

import pytest

import drevik


@pytest.mark.parametrize("keywords, message", [
    ({"tube_voltage_kv": 301}, "tube_voltage_kv: tube voltage 301 kV is outside the allowed range 0 < kV <= 300"),
    ({"tube_voltage_kv": float("nan")}, "tube_voltage_kv: expected a finite number for the tube voltage in kV"),
    ({"target_angle_deg": 90}, "target_angle_deg: target angle 90 deg is outside the allowed range"),
    ({"cu_filter_mm": -0.1}, "cu_filter_mm: copper filter -0.1 mm is negative"),
    ({"field_diameter_cm": 61}, "field_diameter_cm: field diameter 61 cm is wider than the phantom"),
    ({"photons_per_cm2": 1e15}, "photons_per_cm2: incident photons per cm2 1e+15 over a field of 10 cm make"),
    ({"results_name": " "}, "results_name: the results file name is blank"),
    ({"results_name": "a\tb.csv"}, "results_name: the results file name holds the control byte"),
    ({"results_name": "ä" * 16}, "results_name: \"" + "ä" * 16 + "\" has 32 bytes in UTF-8, more than the 30"),
])
def test_bad_conditions_name_the_keyword(keywords, message):
    with pytest.raises(ValueError) as raised:
        drevik.Conditions(**keywords)
    assert str(raised.value).startswith(message)


def test_conditions_defaults_replace_and_file(tmp_path):
    c = drevik.Conditions()
    assert c.values() == {"tube_voltage_kv": 150.0, "target_angle_deg": 12.0, "inherent_filtration_mm": 2.5,
                          "al_filter_mm": 2.0, "cu_filter_mm": 0.2, "field_diameter_cm": 10.0,
                          "photons_per_cm2": 1e6, "formula_code": 2, "rectification_code": 1, "phantom_code": 1,
                          "results_name": "run1.csv"}
    assert c.replace(tube_voltage_kv=80).tube_voltage_kv == 80 and c.tube_voltage_kv == 150
    assert eval("drevik." + repr(c)) == c and c != 1
    with pytest.raises(TypeError, match="unexpected keyword argument 'kv'"):
        c.replace(kv=80)
    with pytest.raises(ValueError, match="tube_voltage_kv"):
        c.replace(tube_voltage_kv=0)
    (tmp_path / "B2F.dat").write_bytes(b"0080.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n"
                                       b"0000001000.\r\n02\r\n01\r\n01\r\nrun80.csv\r\n")
    assert drevik.Conditions.read(tmp_path / "B2F.dat") == c.replace(tube_voltage_kv=80, photons_per_cm2=1000,
                                                                     results_name="run80.csv")
    (tmp_path / "B2F.dat").write_bytes(b"0080.0\r\nx\r\n")
    with pytest.raises(ValueError, match=r"B2F.dat, line 2: expected the target angle in degrees, found \"x\""):
        drevik.Conditions.read(tmp_path / "B2F.dat")


@pytest.mark.parametrize("keywords, error, message", [
    ({"seed": -1}, ValueError, "seed: expected None or a whole number 0 to 2^64 - 1, found -1"),
    ({"seed": 2**64}, ValueError, "seed: expected None or a whole number"),
    ({"seed": 1.5}, ValueError, "seed: expected None or a whole number"),
    ({"threads": -1}, ValueError, "threads: expected a number of threads (0 or \"auto\": all cores), found -1"),
    ({"threads": "all"}, ValueError, "threads: expected a number of threads"),
    ({"estimator": "guess"}, ValueError, "estimator: expected \"counting\" or \"expected\", found \"guess\""),
    ({"counters": [(0, 0, 5)]}, ValueError, "counters row 0: expected (name, x_cm, y_cm, depth_cm)"),
    ({"counters": [("a", 0, "x", 5)]}, ValueError, "counters row 0: expected a number for y_cm, got 'x'"),
    ({"counters": [("a", 0, 0, 5), ("a", 1, 0, 5)]}, ValueError, "counters: "),
    ({"counters": [("a", 0, 0, 31)]}, ValueError, "counters: "),
    ({"counters": {"name": ["a"], "x_cm": [0]}}, ValueError, "counters: expected a column y_cm"),
    ({"spectrum": "none.txt"}, ValueError, "none.txt: cannot open the spectrum file (missing or unreadable)"),
])
def test_bad_run_options(keywords, error, message):
    with pytest.raises(error) as raised:
        drevik.run(drevik.Conditions(photons_per_cm2=10), **keywords)
    assert str(raised.value).startswith(message)


def test_a_missing_data_file_names_the_places_looked_at(tmp_path, monkeypatch):
    # A working folder's data file is taken before the installed one: a broken one is refused.
    monkeypatch.chdir(tmp_path)
    (tmp_path / "water.dat").write_text("not a table\n")
    with pytest.raises(ValueError, match="water.dat, line 1: "):
        drevik.run(drevik.Conditions(photons_per_cm2=10))


def test_bad_results_files(tmp_path):
    with pytest.raises(FileNotFoundError):
        drevik.read(tmp_path / "none.csv")
    short = tmp_path / "short.csv"
    short.write_text("line\n" * 11 + "0.5,1,2\n")
    with pytest.raises(ValueError, match=r"short.csv, line 12: expected 20 numbers in the row of bin 1, found 3"):
        drevik.read(short)
    fifo = tmp_path / "fifo.csv"
    os.mkfifo(fifo)
    with pytest.raises(ValueError, match="the results file is no regular file"):
        drevik.read(fifo)  # and does not wait for a writer
    big = tmp_path / "big.csv"
    big.write_bytes(b"x" * (4 * 1024 * 1024 + 1))
    with pytest.raises(ValueError, match="expected the results file to hold at most 4 MB, found 4194305 bytes"):
        drevik.read(big)


def test_written_files_are_whole_or_not_there(tmp_path):
    result = drevik.run(drevik.Conditions(photons_per_cm2=10))
    (tmp_path / "taken_sigma.csv").mkdir()  # the first companion cannot be written
    with pytest.raises(OSError, match="taken_sigma.csv"):
        result.write(tmp_path / "taken.csv")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["taken_sigma.csv"]


def test_without_pandas_the_tables_are_dicts_of_arrays():
    code = ("import sys; sys.modules['pandas'] = None\n"
            "import drevik, numpy\n"
            "r = drevik.run(drevik.Conditions(photons_per_cm2=10))\n"
            "assert isinstance(r.summary, dict) and isinstance(r.summary['total'], numpy.ndarray)\n"
            "assert list(r.summary)[:3] == ['depth_cm', 'primary', 'primary_sd']\n"
            "assert isinstance(drevik.incident_spectrum(r.conditions), dict)\n")
    completed = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert completed.returncode == 0, completed.stderr
