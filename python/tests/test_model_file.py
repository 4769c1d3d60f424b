# Models declared in a model file, from its path or its text: the same numbers as zelvo-cli
# gives for the file, and every copy the package makes is built from what was read at first.
import pathlib
import re

import pytest

from conftest import cli, columns, same_bits

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "models" / \
    "9-1-analog-filters.zvm"
TITLE = "Analog Filters (model file)"
# Two faults the reader reports together.
BROKEN = """title = "Broken"
step = 1e-4

[[variable]]
name = "x"

[[equation]]
set = "y"
to = "x"

[[block]]
kind = "nosuch"
name = "B"
"""


def other_model(text):
    # The example under another title, with another notch: a different model in the same file.
    changed = text.replace(f'title = "{TITLE}"', 'title = "Changed"')
    assert changed != text
    return changed.replace("default = 40", "default = 70")


def check_messages(path):
    # What zelvo-cli check reports for a file, without its box prefix.
    done = cli("check", str(path), check=False)
    assert done.returncode != 0
    return [line.removeprefix("Error: ") for line in done.stderr.splitlines()]


@pytest.mark.parametrize("as_path", [str, pathlib.Path])
def test_a_model_file_runs_and_measures_as_the_command_line(zelvo, as_path):
    m = zelvo.Model(as_path(EXAMPLE))
    assert m.title == TITLE and m.source_file == str(EXAMPLE)
    assert "Notch Zeta" in m.constants and m.variables == ["vC", "vLP1", "vLP2", "vNotch"]
    m.constants["Notch Zeta"] = 0.4
    r = m.run(0.02, every=0.001)
    header, expected = columns(cli("run", str(EXAMPLE), "--until", "0.02", "--every", "0.001",
                                   "--set", "Notch Zeta=0.4").stdout)
    assert ["Time"] + r.labels == header
    assert same_bits(r.time, expected[0])
    for name, column in zip(r.names, expected[1:]):
        assert same_bits(r[name], column), name

    b = zelvo.Model(as_path(EXAMPLE)).bode(order=9)
    header, expected = columns(cli("bode", str(EXAMPLE), "--order", "9").stdout)
    assert same_bits(b.gain_db, expected[1]) and same_bits(b.phase_deg, expected[2])
    assert b.margins().gain_margin_db is not None


def test_from_text_is_the_model_of_the_file(zelvo):
    text = EXAMPLE.read_text()
    t = zelvo.Model.from_text(text)
    assert t.title == TITLE and t.source_file is None
    f = zelvo.Model(EXAMPLE)
    assert same_bits(t.run(0.03).vNotch, f.run(0.03).vNotch)
    assert same_bits(t.bode(order=9).gain_db, f.bode(order=9).gain_db)


def test_a_wrong_file_or_text_raises_every_message(zelvo, tmp_path):
    path = tmp_path / "broken.zvm"
    path.write_text(BROKEN)
    expected = check_messages(path)
    assert len(expected) == 2
    with pytest.raises(ValueError) as file_error:
        zelvo.Model(path)
    assert str(file_error.value).splitlines() == expected
    with pytest.raises(ValueError) as text_error:
        zelvo.Model.from_text(BROKEN, name="cell 3")
    assert str(text_error.value).splitlines() == [
        e.replace(str(path), "cell 3", 1) for e in expected]
    with pytest.raises(ValueError, match="Cannot open"):
        zelvo.Model(tmp_path / "missing.zvm")
    # A title stays a catalogue title: no file is looked for.
    with pytest.raises(KeyError):
        zelvo.Model("missing")


def test_a_saved_workbench_loads_into_the_model_of_the_file(zelvo, tmp_path):
    m = zelvo.Model.from_text(EXAMPLE.read_text())
    m.constants["Notch Freq"] = 55
    saved = tmp_path / "w.zvf"
    m.save(saved)
    for model in (EXAMPLE, str(EXAMPLE), m):
        loaded = zelvo.Model.load(saved, model=model)
        assert loaded.title == TITLE and loaded.constants["Notch Freq"] == 55
    assert same_bits(loaded.run(0.02).vNotch, m.run(0.02).vNotch)
    # The file names a model no catalogue entry is; another model refuses it.
    for model in (None, "4-1 Digital PI Controller"):
        with pytest.raises(ValueError, match=re.escape(f'for the model "{TITLE}"')):
            zelvo.Model.load(saved, model=model)


def test_reset_rebuilds_the_model_as_it_was_read(zelvo, tmp_path):
    path = tmp_path / "m.zvm"
    path.write_text(EXAMPLE.read_text())
    m = zelvo.Model(path)
    first = m.run(0.02).vNotch
    m.constants["Notch Zeta"] = 0.3
    path.write_text(other_model(EXAMPLE.read_text()))
    m.reset()
    assert m.title == TITLE and m.time == 0 and m.constants["Notch Zeta"] == 0.3
    m.constants["Notch Zeta"] = 0.707
    assert same_bits(m.run(0.02).vNotch, first)


def test_a_sweep_of_a_file_model_is_the_command_lines_and_reads_the_file_once(zelvo, tmp_path):
    import io

    import pandas
    vary = {"Notch Freq": [30, 50], "2-Pole Zeta": "0.5:1:0.5"}
    args = ["--vary", "Notch Freq=30,50", "--vary", "2-Pole Zeta=0.5:1:0.5", "--until", "0.01"]
    expected = pandas.read_csv(io.StringIO(cli("sweep", str(EXAMPLE), *args).stdout),
                               float_precision="round_trip")
    for model in (EXAMPLE, str(EXAMPLE), zelvo.Model(EXAMPLE),
                  zelvo.Model.from_text(EXAMPLE.read_text())):
        s = zelvo.sweep(model, vary=vary, until=0.01, jobs=3)
        table = s.to_pandas()
        assert list(table.columns) == list(expected.columns)
        for name in table.columns:
            assert same_bits(table[name].to_numpy(float), expected[name].to_numpy(float)), name

    # A model read before its file changed sweeps as it was read.
    path = tmp_path / "m.zvm"
    path.write_text(EXAMPLE.read_text())
    m = zelvo.Model(path)
    path.write_text(other_model(EXAMPLE.read_text()))
    s = zelvo.sweep(m, vary={"2-Pole Zeta": [0.5]}, until=0.01)
    assert same_bits(s[0].vNotch, zelvo.sweep(EXAMPLE, vary={"2-Pole Zeta": [0.5]},
                                                 until=0.01)[0].vNotch)
    with pytest.raises(ValueError, match="Constant Nope not found"):
        zelvo.sweep(m, vary={"Nope": [1]}, until=0.01)
