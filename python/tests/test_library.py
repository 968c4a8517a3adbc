"""Response libraries: the HDF5 file as any reader sees it, folds from Python equal to the console's."""
import hashlib
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import drevik
from conftest import engine_program, run_console

h5py = pytest.importorskip("h5py")

DATA = pathlib.Path(__file__).resolve().parents[2] / "data"


@pytest.fixture(scope="module")
def library(tmp_path_factory):
    """The smallest library of the default geometry, and the console's fold of the default beam."""
    folder = tmp_path_factory.mktemp("library")
    conditions = drevik.Conditions(photons_per_cm2=1000, results_name="fold.csv")
    run_console(folder, conditions, "--library", "lib.h5", "--library-histories", "1000", "--seed", "4",
                "--threads", "2")
    return folder


def test_the_file_holds_what_the_library_depends_on(library):
    with h5py.File(library / "lib.h5", "r") as f:
        assert f.attrs["format"] == "drevik response library"
        assert f.attrs["seed"] == 4
        assert f.attrs["engine_version"] == drevik.__version__
        for name, checksum in f["data_files"].attrs.items():
            assert checksum == hashlib.sha256((DATA / name).read_bytes()).hexdigest(), name
        assert len(f["data_files"].attrs) == 4
        assert f["geometry"].attrs["field_diameter_cm"] == 10
        assert list(f["geometry/counter_depth_cm"]) == [0, 2, 5, 10, 15, 20]
        histories = f["source_bins/histories"][:]
        energies = f["source_bins/energy_kev"][:]
        assert energies[0] == 0.5 and energies[-1] == 150 and len(histories) == 300
        mean = f["response/mean"][:]
        variance = f["response/variance"][:]
    assert histories.min() >= 100
    # The incident bins, then six counters x three kinds x the library's 300 bins, then the kerma.
    assert mean.shape == variance.shape == (300, 601 + 6 * 3 * 300 + 6 * 2 * 3)
    # A source bin scores nothing in the incident column but its own bin.
    incident = mean[:, :601].copy()
    bins = np.arange(300)
    assert np.all(incident[bins, bins + 1][4:] > 0)
    incident[bins, bins + 1] = 0
    assert not incident.any()


def test_python_folds_as_the_console_does(library, tmp_path):
    lib = drevik.Library(library / "lib.h5")
    assert lib.seed == 4 and lib.top_energy_kev == 150 and lib.histories.min() >= 100
    result = drevik.fold(lib, drevik.Conditions(photons_per_cm2=1000, results_name="fold.csv"))
    written = pathlib.Path(result.write(tmp_path / "fold.csv"))
    for suffix in (".csv", "_sigma.csv", "_beam.csv"):
        assert (tmp_path / ("fold" + suffix)).read_bytes() == (library / ("fold" + suffix)).read_bytes(), suffix
    assert any("response library" in note for note in result.notes)
    assert written.exists()

    # A spectrum array: pairs of energy and fluence per keV, folded in place of the tube model.
    energies = np.arange(20.0, 100.5, 0.5)
    pairs = np.column_stack([energies, (energies - 20) * (100 - energies)])
    folded = lib.fold(drevik.Conditions(photons_per_cm2=1000), spectrum=pairs)
    assert folded.counts[5, 1].sum() > 0
    assert folded.energies_kev[-1] <= 100

    with pytest.raises(ValueError, match="field of 10 cm, the run has 12 cm"):
        lib.fold(drevik.Conditions(field_diameter_cm=12))
    with pytest.raises(ValueError, match="another counter set"):
        lib.fold(drevik.Conditions(), counters=[("side", 1, 0, 5)])


def test_the_engine_refuses_a_library_of_the_wrong_shape(library, tmp_path):
    shutil.copy(library / "lib.h5", tmp_path / "bad.h5")
    with h5py.File(tmp_path / "bad.h5", "r+") as f:
        del f["response/variance"]
        f["response/variance"] = np.zeros((300, 5))
    (tmp_path / "B2F.dat").write_bytes((library / "B2F.dat").read_bytes())
    completed = subprocess.run([engine_program(), "--quiet", "--library", "bad.h5"], cwd=tmp_path,
                               capture_output=True, text=True, timeout=60)
    assert completed.returncode == 1
    assert "bad.h5: the table 'variance' does not have the expected shape 300 x 6037" in completed.stderr
    assert not (tmp_path / "fold.csv").exists()
