# What a notebook shows: HTML views, plots, texts of errors, docstrings, version and metadata.
import importlib.metadata
import inspect
import pathlib

import numpy as np
import pytest

from conftest import cli

TITLE = "4-1 Digital PI Controller"
EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "models" / \
    "lead-lag-position-loop.zvm"


def test_html_views_show_what_each_result_is(zelvo):
    m = zelvo.Model(TITLE)
    view = m._repr_html_()
    assert "<h4>4-1 Digital PI Controller</h4>" in view
    assert "<tr><td>KVP</td><td>0.72</td><td></td><td>0 to 1000</td></tr>" in view
    assert "<td>Feedback</td><td>Encoder</td><td></td><td>Tach, Encoder</td>" in view
    r = m.run(0.01, vars="vF")
    assert r._repr_html_().startswith(f"<p>A run of {len(r)} rows from 0 s to {r.time[-1]:.6g} s")
    assert f"<td>vF (RPM)</td><td>{r.vF.min():.6g}</td>" in r._repr_html_()
    opened, closed = m.bode("Open", order=9), m.bode("Closed", order=9)
    margins = opened.margins()
    assert "the open loop" in opened._repr_html_()
    assert f"{margins.phase_margin_deg:.4g} deg at {margins.gain_crossover_hz:.4g} Hz" in \
        opened._repr_html_()
    assert "the closed loop" in closed._repr_html_() and "margin" not in closed._repr_html_()
    s = zelvo.sweep(TITLE, vary={"KVP": [0.5, 1]}, until=0.001, vars="vF")
    assert s._repr_html_().startswith("<p>A sweep of 2 runs over KVP.</p>")
    assert "<tr><td>0.5</td>" in s._repr_html_()


def test_plots_draw_the_arrays_and_mark_the_margins(zelvo):
    import matplotlib
    matplotlib.use("Agg")
    m = zelvo.Model(TITLE)
    r = m.run(0.01)
    ax = r.plot(vars="vC,vF")
    assert [line.get_label() for line in ax.get_lines()] == ["vC (RPM)", "vF (RPM)"]
    assert np.array_equal(ax.get_lines()[1].get_ydata(), r.vF)
    b = m.bode("Open", order=9)
    gain, phase = b.plot()
    assert np.array_equal(gain.get_lines()[0].get_ydata(), b.gain_db)
    assert np.array_equal(phase.get_lines()[0].get_ydata(), b.phase_deg)
    margins = b.margins()
    marked = {line.get_xdata()[0] for line in gain.get_lines()[1:]}
    assert marked == {margins.gain_crossover_hz, margins.phase_crossover_hz}
    assert any(t.get_text().startswith("phase margin") for t in phase.get_legend().get_texts())
    assert len(m.bode("Closed", order=9).plot()[0].get_lines()) == 1


@pytest.mark.parametrize("call, text", [
    (lambda z: z.Model(TITLE).constants["KVQ"], "Constant KVQ not found. Did you mean 'KVP' or "
                                                 "'KVI'?"),
    (lambda z: z.Model(TITLE).constants.__setitem__("kvp", 1), "Constant kvp not found. Did "
                                                              "you mean 'KVP'?"),
    (lambda z: z.Model(TITLE).constant_info("KVPP"), "Constant KVPP not found. Did you mean "
                                                     "'KVP'?"),
    (lambda z: z.Model(TITLE).run(0.01, vars="vf"), "Variable vf not found. Did you mean 'vF'"),
    (lambda z: z.Model(TITLE).run(0.01)["vEE"], "Variable vEE not found. Did you mean 'vE'"),
    (lambda z: z.Model("4-1 Digital PI Controler"), "Could not find model 4-1 Digital PI "
                                                    "Controler. Did you mean '4-1 Digital PI "
                                                    "Controller'"),
    (lambda z: z.sweep("4-1 Digital PI Controler", vary={"KVP": [1]}, until=0.01),
     "Could not find model 4-1 Digital PI Controler. Did you mean '4-1 Digital PI Controller'"),
])
def test_a_wrong_name_is_a_key_error_that_reads_as_text_and_names_the_close_ones(zelvo, call,
                                                                                 text):
    with pytest.raises(KeyError) as raised:
        call(zelvo)
    assert str(raised.value).startswith(text)
    assert "\\n" not in str(raised.value)


def test_every_public_name_has_a_docstring(zelvo):
    missing = []
    for name in zelvo.__all__:
        item = getattr(zelvo, name)
        if not inspect.getdoc(item):
            missing.append(name)
        if inspect.isclass(item) and not issubclass(item, tuple):
            for member, value in vars(item).items():
                if not member.startswith("_") and not inspect.getdoc(value):
                    missing.append(f"{name}.{member}")
    assert missing == []


def test_description_is_the_models_own_words(zelvo):
    file_model = zelvo.Model(EXAMPLE)
    assert file_model.description.startswith("A motor's position is controlled without a "
                                             "velocity loop")
    catalogue = zelvo.Model(TITLE).description
    assert catalogue and len(catalogue) > 100
    assert zelvo.Model.from_text('title = "T"\nstep = 1e-3\n').description is None


def test_version_metadata_and_stub_are_the_packages(zelvo):
    assert zelvo.__version__ == cli("--version").stdout.split()[1]
    assert importlib.metadata.version("zelvo") == zelvo.__version__
    folder = pathlib.Path(zelvo.__file__).parent
    assert (folder / "py.typed").is_file()
    stub = (folder / "__init__.pyi").read_text()
    for name in zelvo.__all__:
        assert f"{name}" in stub, name


def test_progress_shows_a_bar_of_the_points_done(zelvo, capsys):
    zelvo.sweep(TITLE, vary={"KVP": [0.5, 1, 2]}, until=0.001, vars="vF", progress=True)
    assert "3/3" in capsys.readouterr().err
    zelvo.sweep(TITLE, vary={"KVP": [0.5, 1, 2]}, until=0.001, vars="vF")
    assert capsys.readouterr().err == ""
