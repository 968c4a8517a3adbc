"""Shared pieces of the module's tests: the console engine, and its runs in a scratch folder."""
import os
import shutil
import subprocess

import pytest


def engine_program():
    program = os.environ.get("DREVIK_PROGRAM") or shutil.which("Drevik")
    if not program:
        pytest.skip("the console engine Drevik is needed (DREVIK_PROGRAM or on the PATH)")
    return program


def write_conditions_file(folder, conditions):
    """B2F.dat of the conditions: eleven lines, as the front end writes them (CR LF)."""
    values = conditions.values()
    lines = [repr(values[key]) for key in list(values)[:10]] + [values["results_name"]]
    path = folder / "B2F.dat"
    path.write_bytes("".join(line + "\r\n" for line in lines).encode())
    return path


def run_console(folder, conditions, *arguments):
    """Runs the console engine on the conditions in the folder; the results file's path."""
    write_conditions_file(folder, conditions)
    completed = subprocess.run([engine_program(), "--quiet", *arguments], cwd=folder, capture_output=True,
                               text=True, timeout=300)
    assert completed.returncode == 0, completed.stderr
    return folder / conditions.results_name
