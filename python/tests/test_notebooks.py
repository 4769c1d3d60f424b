# The gallery's notebooks run from top to bottom in a kernel of Debian's python3 and save their
# figures.
import os
import pathlib

import pytest

nbclient = pytest.importorskip("nbclient")
nbformat = pytest.importorskip("nbformat")

GALLERY = pathlib.Path(__file__).resolve().parents[2] / "examples" / "notebooks"
NOTEBOOKS = sorted(GALLERY.glob("*.ipynb"))


@pytest.fixture(autouse=True)
def kernel_environment(monkeypatch):
    # The kernel starts in the notebook's folder: the package's folder must not be relative.
    path = os.environ.get("PYTHONPATH", "")
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join(os.path.abspath(p) for p in
                                                     path.split(os.pathsep) if p))
    monkeypatch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")


def run(path, folder):
    book = nbformat.read(path, as_version=4)
    # A failing cell raises CellExecutionError with the cell's traceback.
    nbclient.NotebookClient(book, timeout=600, kernel_name="python3",
                            resources={"metadata": {"path": str(folder)}}).execute()
    return book


def outputs(cell, kind):
    return [o["data"][kind] for o in cell.get("outputs", []) if kind in o.get("data", {})]


@pytest.mark.parametrize("path", NOTEBOOKS, ids=[p.stem for p in NOTEBOOKS])
def test_a_notebook_runs_and_saves_its_figure(path, tmp_path):
    book = run(path, tmp_path)
    figure = tmp_path / f"{path.stem}.png"
    assert figure.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    # The package's own views are what the notebook shows of its results.
    html = [h for cell in book.cells if cell.cell_type == "code" for h in outputs(cell, "text/html")]
    assert html


def test_there_are_the_three_notebooks_a_student_opens():
    assert [p.stem for p in NOTEBOOKS] == ["margins-against-gain", "open-loop-margins",
                                           "step-response-across-gains"]


def test_a_decimal_gain_finds_its_row_in_the_margins_table(tmp_path):
    book = run(GALLERY / "margins-against-gain.ipynb", tmp_path)
    last = outputs(book.cells[-1], "text/html")[0]
    rows = last.split("<tbody>")[1]
    assert rows.count("<tr>") == 1 and "<td>1.2</td>" in rows
