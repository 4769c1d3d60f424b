# The package's numbers are zelvo-cli's, bit for bit, for the same command.
import numpy as np
import pytest

from conftest import cli, columns, same_bits

RUNS = [
    # title, until, every, vars, constants
    ("4-1 Digital PI Controller", 0.05, None, None, {}),
    ("4-1 Digital PI Controller", 0.02, 1e-4, ["vC", "vF"], {"KVP": "1.2", "Feedback": "Tach"}),
    ("13-1 Motor Feedback", 0.01, None, None, {}),
    ("9-2 Digital Filters", 0.03, 0.00025, ["vSample"], {}),
    ("16-2 PID Position Loop", 0.02, None, None, {"KPP": 50}),
]


@pytest.mark.parametrize("title, until, every, vars, constants", RUNS)
def test_run_equals_the_command_line(zelvo, title, until, every, vars, constants):
    m = zelvo.Model(title)
    args = ["run", title, "--until", repr(until)]
    for name, value in constants.items():
        m.constants[name] = value
        args += ["--set", f"{name}={zelvo._text(value)}"]
    if every is not None:
        args += ["--every", repr(every)]
    if vars is not None:
        args += ["--vars", ",".join(vars)]
    header, expected = columns(cli(*args).stdout)

    r = m.run(until, every=every, vars=vars)
    assert ["Time"] + r.labels == header
    assert same_bits(r.time, expected[0])
    for name, column in zip(r.names, expected[1:]):
        assert same_bits(r[name], column), name
    frame = r.to_pandas()
    assert list(frame.columns) == header
    assert same_bits(frame[header[-1]].to_numpy(), expected[-1])


def test_a_second_run_goes_on_from_where_the_first_ended(zelvo):
    m = zelvo.Model("4-1 Digital PI Controller")
    first = m.run(0.01)
    second = m.run(0.01)
    assert second.time[0] == first.time[-1] and second.time[0] > 0.0099
    assert same_bits(second.vF[:1], first.vF[-1:])
    assert m.time == second.time[-1]


BODES = [
    # title, kwargs, options
    ("4-1 Digital PI Controller", {}, []),
    ("4-1 Digital PI Controller", {"order": 9, "tsample": 0.0005}, ["--order", "9", "--tsample", "0.0005"]),
    ("9-1 Analog Filters", {}, []),
    ("15-1 Resonance", {}, []),
]


@pytest.mark.parametrize("title, kwargs, options", BODES)
def test_bode_equals_the_command_line(zelvo, title, kwargs, options):
    header, expected = columns(cli("bode", title, *options).stdout)
    b = zelvo.Model(title).bode(**kwargs)
    assert header == ["Hz", "Gain dB", "Phase deg"]
    assert same_bits(b.hz, expected[0])
    assert same_bits(b.gain_db, expected[1])
    assert same_bits(b.phase_deg, expected[2])
    assert list(b.to_pandas().columns) == header


def test_averaged_bode_equals_the_command_line_with_its_coherence(zelvo):
    title = "4-1 Digital PI Controller"
    header, expected = columns(cli("bode", title, "--average", "4").stdout)
    b = zelvo.Model(title).bode(average=4)
    assert header == ["Hz", "Gain dB", "Phase deg", "Coherence"]
    for got, want in zip((b.hz, b.gain_db, b.phase_deg, b.coherence), expected):
        assert same_bits(got, want)
    assert list(b.to_pandas().columns) == header
    assert zelvo.Model(title).bode().coherence is None
    with pytest.raises(ValueError, match="Averages must be from 1 to 64"):
        zelvo.Model(title).bode(average=65)


def test_sine_bode_equals_the_command_line_with_its_distortion(zelvo):
    title = "9-1 Analog Filters"
    options = ["--input", "vC", "--output", "vLP2", "--sine", "--from", "5", "--to", "500",
               "--points-per-decade", "3", "--amplitude", "0.5", "--cycles", "4"]
    header, expected = columns(cli("bode", title, *options).stdout)
    b = zelvo.Model(title).bode("vC", "vLP2", method="sine", from_=5, to=500,
                                points_per_decade=3, amplitude=0.5, cycles=4)
    assert header == ["Hz", "Gain dB", "Phase deg", "Distortion"]
    assert len(b) == 7
    for got, want in zip((b.hz, b.gain_db, b.phase_deg, b.distortion), expected):
        assert same_bits(got, want)
    assert list(b.to_pandas().columns) == header
    assert zelvo.Model(title).bode().distortion is None
    with pytest.raises(ValueError, match="Sine Amplitude must be > 0"):
        zelvo.Model(title).bode(method="sine", amplitude=0)
    with pytest.raises(ValueError, match="go with"):
        zelvo.Model(title).bode(to=100)


def test_bode_of_a_chosen_pair_equals_the_command_line(zelvo):
    title = "9-2 Digital Filters"
    m = zelvo.Model(title)
    names = m.variables
    _, expected = columns(cli("bode", title, "--input", names[0], "--output", names[1]).stdout)
    b = m.bode(input=names[0], output=names[1])
    assert same_bits(b.gain_db, expected[1]) and same_bits(b.phase_deg, expected[2])


def test_save_writes_the_bytes_of_the_command_line(zelvo, tmp_path):
    title = "6-1 PID Controller"
    m = zelvo.Model(title)
    name = next(iter(m.constants))
    info = m.constant_info(name)
    value = (info.minimum + info.maximum) / 3
    m.constants[name] = value
    m.save(tmp_path / "py.zvf")
    cli("save", title, str(tmp_path / "cli.zvf"), "--set", f"{name}={zelvo._text(value)}")
    assert (tmp_path / "py.zvf").read_bytes() == (tmp_path / "cli.zvf").read_bytes()



MARGINS = [
    # constants, average, closed, what is not in range
    ({}, 4, False, []),
    ({"KVP": "0.01", "KVI": "1"}, None, False, ["phase_margin_deg", "gain_crossover_hz"]),
    ({}, None, True, []),
]


@pytest.mark.parametrize("constants, average, closed, missing", MARGINS)
def test_margins_are_those_of_the_command_line(zelvo, constants, average, closed, missing):
    title = "4-1 Digital PI Controller"
    args = ["margins", title, "--csv", "-"]
    m = zelvo.Model(title)
    for name, value in constants.items():
        m.constants[name] = value
        args += ["--set", f"{name}={value}"]
    if average is not None:
        args += ["--average", str(average)]
    if closed:
        args.append("--closed")
    fields = cli(*args).stdout.splitlines()[1].split(",")
    expected = [float(v) if v else None for v in fields]

    b = m.bode(*(("vC", "vF") if closed else ("vE", "vF")), average=average)
    got = b.closed_loop() if closed else b.margins()
    assert list(got) == expected
    assert [name for name, v in got._asdict().items() if v is None] == missing


def test_measurements_are_the_buttons_and_bode_takes_one_by_caption(zelvo):
    m = zelvo.Model("4-1 Digital PI Controller")
    assert m.measurements == [zelvo.Measurement("Closed", "vC", "vF", "closed"),
                              zelvo.Measurement("Open", "vE", "vF", "open")]
    b = m.bode("Open", order=9)
    assert (b.measurement, b.input, b.output, b.loop) == ("Open", "vE", "vF", "open")
    by_pair = zelvo.Model("4-1 Digital PI Controller").bode("vE", "vF", order=9)
    assert same_bits(b.gain_db, by_pair.gain_db) and same_bits(b.phase_deg, by_pair.phase_deg)
    assert b.margins() == by_pair.margins()
    with pytest.raises(KeyError) as raised:
        m.bode("open")
    assert str(raised.value) == ("Measurement open not found. Did you mean 'Open'? "
                                 "The measurements are: 'Closed', 'Open'.")
    assert zelvo.Model("2-1 PI+ Controller").measurements == []


@pytest.mark.parametrize("title, order, advice", [
    ("4-1 Digital PI Controller", 9, 'Measure the open loop with bode("Open")'),
    ("16-1 Cascade Position Loop", None, "Measure the open loop with bode(input=..., "
                                         "output=...) from the loop's error to its feedback"),
])
def test_margins_of_a_closed_loop_curve_are_refused_with_how_to_measure_the_open_loop(
        zelvo, title, order, advice):
    b = zelvo.Model(title).bode(order=order)
    assert b.loop == "closed"
    with pytest.raises(ValueError) as raised:
        b.margins()
    text = str(raised.value)
    assert text.startswith(f'The curve is of the closed loop ("Closed", {b.input} to {b.output})')
    assert advice in text
    assert b.closed_loop().bandwidth_hz is not None


def test_zelvo_cli_margins_refuses_a_model_without_an_open_loop_pair():
    done = cli("margins", "2-1 PI+ Controller", check=False)
    assert done.returncode == 1 and done.stdout == ""
    assert "has no measurement of the open loop" in done.stderr
    assert "--input VAR --output VAR" in done.stderr


def test_a_bode_sweep_averages_and_gives_its_margins_per_point(zelvo):
    import math
    title = "4-1 Digital PI Controller"
    s = zelvo.sweep(title, vary={"KVP": [0.5, 2]}, bode=True, input="vE", output="vF",
                    order=9, average=2)
    assert all(p.coherence is not None for p in s)
    table = s.margins()
    assert list(table.columns) == ["KVP", *zelvo.Margins._fields]
    assert list(table.KVP) == [0.5, 2.0]
    for row, kvp in zip(table.itertuples(index=False), ("0.5", "2")):
        fields = cli("margins", title, "--set", f"KVP={kvp}", "--order", "9", "--average", "2",
                     "--csv", "-").stdout.splitlines()[1].split(",")
        expected = [float(v) if v else math.nan for v in fields]
        assert np.array_equal(np.array(row[1:], dtype=float), np.array(expected),
                              equal_nan=True), kvp
    closed = zelvo.sweep(title, vary={"KVP": [1]}, bode=True, order=9)
    with pytest.raises(ValueError, match="closed loop"):
        closed.margins()
