# The model's API: titles, constants, loading and saving, and the errors each raises.
import re
import warnings

import numpy as np
import pytest

from conftest import cli, same_bits

TITLE = "4-1 Digital PI Controller"


def test_titles_are_the_catalogue_in_order(zelvo):
    assert zelvo.titles() == cli("list").stdout.splitlines()


def test_an_unknown_title_is_a_key_error_listing_the_titles(zelvo):
    with pytest.raises(KeyError) as raised:
        zelvo.Model("4-9 Nothing")
    text = raised.value.args[0]
    assert text.startswith("Could not find model 4-9 Nothing.")
    assert text.splitlines()[1:] == zelvo.titles()


def test_constants_read_and_take_values_as_the_grid_does(zelvo):
    m = zelvo.Model(TITLE)
    assert m.constants["KVP"] == 0.72
    m.constants["KVP"] = 1.2
    assert m.constants["KVP"] == 1.2
    m.constants["KVP"] = "0.5"
    assert m.constants["KVP"] == 0.5
    m.constants["Feedback"] = "Tach"
    assert m.constants["Feedback"] == "Tach"
    assert "KVI" in m.constants and len(m.constants) == len(list(m.constants))
    assert dict(m.constants)["Feedback"] == "Tach"


@pytest.mark.parametrize("name, value, error, message", [
    ("KVP", "abc", ValueError, 'Cannot convert "abc" to a Number'),
    ("Feedback", "Resolver", ValueError, '"Resolver" is not a valid selection for "Feedback".'),
    ("Nope", 1, KeyError, "Constant Nope not found."),
    ("KVP", [1], TypeError, None),
])
def test_refused_values_raise_with_the_systems_message(zelvo, name, value, error, message):
    m = zelvo.Model(TITLE)
    with pytest.raises(error) as raised:
        m.constants[name] = value
    if message is not None:
        assert str(raised.value.args[0]).startswith(message)
    assert m.constants["KVP"] == 0.72


def test_the_same_refusal_as_the_command_line(zelvo):
    done = cli("save", TITLE, "-", "--set", "Use Res?=Maybe", check=False)
    assert done.returncode != 0
    with pytest.raises(ValueError) as raised:
        zelvo.Model(TITLE).constants["Use Res?"] = "Maybe"
    assert str(raised.value) in done.stderr


def test_a_value_beyond_a_limit_is_held_at_it_with_the_command_lines_warning(zelvo, tmp_path):
    m = zelvo.Model(TITLE)
    sentence = "Constant KVP: 2000 is outside its limits 0 to 1000, which hold it at 1000."
    with pytest.warns(zelvo.ClampWarning) as caught:
        m.constants["KVP"] = 2000
    assert [str(w.message) for w in caught] == [sentence]
    assert issubclass(zelvo.ClampWarning, UserWarning)
    assert m.constants["KVP"] == m.constant_info("KVP").maximum
    m.save(tmp_path / "py.zvf")
    done = cli("save", TITLE, str(tmp_path / "cli.zvf"), "--set", "KVP=2000")
    assert done.stderr == f"Warning: {sentence}\n"
    assert (tmp_path / "py.zvf").read_bytes() == (tmp_path / "cli.zvf").read_bytes()
    run = cli("run", TITLE, "--until", "0", "--set", "KVP=2000")
    assert run.stderr == done.stderr
    # A workbench file's constants are held at their limits without a word, as File > Load does.
    text = re.sub(rb"Constant,KVP,[^\r\n]*", b"Constant,KVP,5000",
                  (tmp_path / "cli.zvf").read_bytes())
    assert b"Constant,KVP,5000" in text
    (tmp_path / "over.zvf").write_bytes(text)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        loaded = zelvo.Model.load(tmp_path / "over.zvf")
    assert loaded.constants["KVP"] == 1000
    assert cli("run", TITLE, "--until", "0", "--load", str(tmp_path / "over.zvf")).stderr == ""


def test_values_within_the_limits_warn_of_nothing(zelvo):
    m = zelvo.Model(TITLE)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        m.constants["KVP"] = 1000
        m.constants["KVP"] = 0
        m.constants["Feedback"] = "Tach"


def test_constant_info(zelvo):
    m = zelvo.Model(TITLE)
    assert m.constant_info("KVP") == zelvo.ConstantInfo("", 0.0, 1000.0, 0.72, None)
    assert m.constant_info("Feedback") == zelvo.ConstantInfo("", None, None, "Encoder",
                                                             ["Tach", "Encoder"])
    with pytest.raises(KeyError):
        m.constant_info("Nope")


def test_load_takes_the_model_and_settings_the_file_names(zelvo, tmp_path):
    cli("save", "6-1 PID Controller", str(tmp_path / "b.zvf"), "--set", "Feedback=Tach")
    m = zelvo.Model.load(tmp_path / "b.zvf")
    assert m.title == "6-1 PID Controller"
    assert m.constants["Feedback"] == "Tach"
    m.save(tmp_path / "again.zvf")
    assert (tmp_path / "again.zvf").read_bytes() == (tmp_path / "b.zvf").read_bytes()


@pytest.mark.parametrize("content, message", [
    (None, "Cannot open {path}"),
    (b"Model,99-9 None\r\n",
     'This Zelvo file is for the model "99-9 None" and is not part of this version of Zelvo.'),
    (b"Constant,KVP,1\r\n", "Not loaded: {path} names no model."),
    (b"hello world\n", "Not loaded: {path} is not a Zelvo workbench file (no line in it is a "
                       "record Zelvo knows)."),
    (b"", "Not loaded: {path} is not a Zelvo workbench file (no line in it is a record Zelvo "
          "knows)."),
])
def test_load_raises_the_loaders_message(zelvo, tmp_path, content, message):
    path = tmp_path / "w.zvf"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(ValueError) as raised:
        zelvo.Model.load(path)
    assert str(raised.value) == message.format(path=path)


def test_a_load_an_empty_line_stops_warns_how_many_records_it_left(zelvo, tmp_path):
    cli("save", TITLE, str(tmp_path / "b.zvf"))
    saved = (tmp_path / "b.zvf").read_bytes()
    lines = saved.split(b"\r\n")
    path = tmp_path / "stopped.zvf"
    path.write_bytes(b"\r\n".join(lines[:3]) + b"\r\n\r\nConstant,KVP,9\r\n\nConstant,KVI,1")
    with pytest.warns(zelvo.LoadWarning) as caught:
        m = zelvo.Model.load(path)
    assert [str(w.message) for w in caught] == [
        f"The load of {path} stopped at the empty line 4: the 2 records after it were not applied."]
    assert caught[0].filename == __file__
    assert m.constants["KVP"] != 9
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zelvo.Model.load(tmp_path / "b.zvf")


def test_a_failed_save_is_an_os_error_and_leaves_nothing(zelvo, tmp_path):
    with pytest.raises(OSError) as raised:
        zelvo.Model(TITLE).save(tmp_path / "missing" / "w.zvf")
    assert str(raised.value).startswith(f"Cannot open {tmp_path / 'missing' / 'w.zvf'}: ")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("kwargs, error, message", [
    ({"until": -1}, ValueError, "until must not be negative"),
    ({"until": 1, "every": 0}, ValueError, "every must be greater than 0"),
    ({"until": 0.01, "every": 1e-300}, ValueError,
     "every 1e-300 is shorter than the solver step of 1e-05 s"),
    ({"until": 0.01, "every": 5e-6}, ValueError,
     "every 5e-06 is shorter than the solver step of 1e-05 s"),
    ({"until": 1, "vars": ["vZ"]}, KeyError, "Variable vZ not found."),
    ({"until": 1e300}, ValueError, "until 1e+300 is beyond"),
])
def test_run_refuses_what_the_command_line_refuses(zelvo, kwargs, error, message):
    m = zelvo.Model(TITLE)
    with pytest.raises(error) as raised:
        m.run(**kwargs)
    assert str(raised.value.args[0]).startswith(message)
    assert m.time == 0


@pytest.mark.parametrize("title, kwargs, message", [
    (TITLE, {"order": 4}, "Active Sample Time < 0%.  Raise Order or SampleTime, or Reduce End Zero Time."),
    (TITLE, {"order": 99}, None),
    (TITLE, {"input": "vC"}, "input and output go together"),
    (TITLE, {"input": "vC", "output": "vZ"}, None),
    ("5-1 Aliasing", {}, 'The model "5-1 Aliasing" has no analyzer.'),
])
def test_bode_refuses_what_the_command_line_refuses(zelvo, title, kwargs, message):
    with pytest.raises(ValueError) as raised:
        zelvo.Model(title).bode(**kwargs)
    if message:
        assert str(raised.value) == message
    if "input" not in kwargs or "output" in kwargs:
        options = [x for k, v in kwargs.items() for x in (f"--{k}", str(v))]
        done = cli("bode", title, *options, check=False)
        assert done.returncode == 1 and str(raised.value) in done.stderr


def test_an_overflow_raises_with_the_rows_before_it(zelvo):
    # Without velocity gain the cascade loop divides by zero at its first sample.
    m = zelvo.Model("16-1 Cascade Position Loop")
    m.constants["KVP"] = 0
    done = cli("run", m.title, "--until", "1", "--set", "KVP=0", check=False)
    assert done.returncode == 3
    with pytest.raises(zelvo.Overflow) as raised:
        m.run(1)
    assert str(raised.value) in done.stderr
    partial = raised.value.partial
    lines = done.stdout.splitlines()
    assert len(partial) == len(lines) - 1 >= 1
    assert np.isfinite(partial.time).all()
    with pytest.raises(zelvo.Overflow):
        m.bode()


def test_reset_starts_again_with_the_constants_kept(zelvo):
    m = zelvo.Model(TITLE)
    m.constants["KVP"] = 1.5
    first = m.run(0.02)
    m.reset()
    assert m.time == 0 and m.constants["KVP"] == 1.5
    assert same_bits(m.run(0.02).vF, first.vF)


def test_results_pickle(zelvo):
    import pickle
    r = zelvo.Model(TITLE).run(0.005)
    back = pickle.loads(pickle.dumps(r))
    assert back.names == r.names and same_bits(back.vF, r.vF)


def test_a_run_lets_other_threads_go_on_and_refuses_a_second_call_meanwhile(zelvo):
    # Only a thread that runs while the model runs can find the model in use.
    import threading
    m = zelvo.Model(TITLE)
    results = []
    # Long enough (a second or so) that the checking thread gets its turn on a loaded machine.
    worker = threading.Thread(target=lambda: results.append(m.run(300, every=300)))
    worker.start()
    refused = None
    while worker.is_alive() and refused is None:
        try:
            m.constants["KVP"]
        except RuntimeError as error:
            refused = error
    worker.join()
    assert str(refused) == "The model is in use by another thread."
    assert results and m.time >= 300
    assert m.constants["KVP"] == 0.72


def test_ctrl_c_stops_a_run_and_leaves_the_model_where_it_got(zelvo):
    import os
    import signal
    import threading
    m = zelvo.Model(TITLE)

    def interrupt_once_running():
        while True:
            try:
                m.time
            except RuntimeError:
                os.kill(os.getpid(), signal.SIGINT)
                return

    interrupter = threading.Thread(target=interrupt_once_running)
    interrupter.start()
    with pytest.raises(KeyboardInterrupt):
        m.run(3600)
    interrupter.join()
    reached = m.time
    assert 0 < reached < 3600
    assert m.run(0.01).time[0] == reached


def test_vars_as_text_are_the_names_the_command_line_takes(zelvo):
    m = zelvo.Model(TITLE)
    assert m.run(0.01, vars="vC,,vF").names == ["vC", "vF"]
    s = zelvo.sweep(TITLE, vary={"KVP": [0.5]}, until=0.01, vars="vF,vC")
    assert s[0].names == ["vF", "vC"]


def test_a_run_is_a_mapping_of_its_variables(zelvo):
    r = zelvo.Model(TITLE).run(0.01, vars=["vC", "vF"])
    assert list(r) == ["vC", "vF"] == r.keys()
    assert "vF" in r and "vF (RPM)" not in r
    assert [name for name, _ in r.items()] == ["vC", "vF"]
    assert list(r.to_pandas().columns) == ["Time", "vC (RPM)", "vF (RPM)"]
    bare = r.to_pandas(units=False)
    assert list(bare.columns) == ["Time", "vC", "vF"]
    assert same_bits(bare["vF"].to_numpy(), r["vF"]) and same_bits(bare["Time"].to_numpy(), r.time)


def test_a_bode_result_is_a_complex_response_with_an_unwrapped_phase(zelvo):
    b = zelvo.Model(TITLE).bode("Open", order=9)
    h = b.response
    assert h.dtype == np.complex128 and h.shape == b.hz.shape
    np.testing.assert_allclose(20 * np.log10(np.abs(h)), b.gain_db, rtol=0, atol=1e-9)
    turn = np.angle(h, deg=True) - b.phase_deg
    np.testing.assert_allclose((turn + 180) % 360 - 180, 0, atol=1e-9)
    # The open loop's phase passes the analyzer's wrap, which unwrapping removes.
    assert np.max(np.abs(np.diff(b.phase_deg))) > 180
    u = b.phase_unwrapped_deg
    assert np.max(np.abs(np.diff(u))) < 180
    np.testing.assert_allclose((u - b.phase_deg + 180) % 360 - 180, 0, atol=1e-9)
